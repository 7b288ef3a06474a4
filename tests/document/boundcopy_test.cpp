// Real bound copies, made by tunezelo and run as programs with standard output piped: the
// copy prints its document as UTF-8 lines, reads its rewritten slots at run time, and a copy
// that is cut, damaged or carries nothing ends with code 255 and its message on stderr.
#include <gtest/gtest.h>

#include "../fixtures/bound_copy.h"

namespace {

using fixture::RunResult;
using fixture::TunezeloProgram;
using fixture::ZeloProgram;

const std::string ProbeProgram = ZELO_BINARY_DIR "/tests/selfdoc_probe";

class BoundCopyRun : public ::testing::Test {
protected:
    fixture::TempDir dir;

    void SetUp() override {
        ASSERT_TRUE(fixture::exists(TunezeloProgram) && fixture::exists(ZeloProgram))
            << "zelo and tunezelo are not built in " ZELO_BINARY_DIR;
    }

    // Binds `text` into dir/copy from `program` and returns the copy's path.
    std::string bound(const std::string& text, std::vector<std::string> extra = {},
                      const std::string& program = ZeloProgram) {
        fixture::writeFile(dir.file("doc.txt"), text);
        std::vector<std::string> options = {"--program", program};
        options.insert(options.end(), extra.begin(), extra.end());
        RunResult run = fixture::bindCopy(dir.file("doc.txt"), dir.file("copy"), options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return dir.file("copy");
    }

    // The copy's bytes with `spoil` applied, written as dir/`name`.
    template <typename Spoil>
    std::string damaged(const std::string& name, Spoil spoil) {
        std::string bytes = fixture::readFile(dir.file("copy"));
        spoil(bytes);
        fixture::writeFile(dir.file(name), bytes);
        ::chmod(dir.file(name).c_str(), 0755);
        return dir.file(name);
    }
};

TEST_F(BoundCopyRun, PrintsItsDocumentAsUtf8Lines) {
    std::string wide(30000, 'w');  // longer than one read block
    std::string document =
        "Caf\xc3\xa9 \xe2\x94\x80\xe2\x94\x80\r\n\r\ntab\there\n" + wide + "\rlast line";
    RunResult run = fixture::runProgram({bound(document)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "Caf\xc3\xa9 \xe2\x94\x80\xe2\x94\x80\n\ntab     here\n" + wide + "\nlast line\n");
}

TEST_F(BoundCopyRun, EmptyDocumentPrintsNothing) {
    RunResult run = fixture::runProgram({bound("")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(BoundCopyRun, ReadsItsRewrittenSlotsAtRunTime) {
    ASSERT_TRUE(fixture::exists(ProbeProgram)) << "the probe is not built";
    std::string copy = bound(
        "one\ntwo\n", {"--title", "  Spaced title", "--date", "02/03/04 05:06"}, ProbeProgram);
    RunResult run = fixture::runProgram({copy});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "one\ntwo\n");
    EXPECT_NE(run.err.find("title=[  Spaced title] date=[02/03/04 05:06] base="), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(" lines=2 widest=3 "), std::string::npos) << run.err;
}

// A backslash is an ordinary character of a host name; the copy reads the file it runs from,
// not the one its name would give as a DOS path.
TEST_F(BoundCopyRun, ReadsItselfWhateverItsDirectoryIsCalled) {
    std::string own = bound("its own document\n");
    std::filesystem::create_directories(dir.file("a\\b"));
    std::filesystem::create_directories(dir.file("a/b"));
    std::filesystem::rename(own, dir.file("a\\b/copy"));
    std::string decoy = bound("a decoy\n");
    std::filesystem::rename(decoy, dir.file("a/b/copy"));

    RunResult run = fixture::runProgram({dir.file("a\\b/copy")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "its own document\n");
}

TEST_F(BoundCopyRun, DamagedCopiesEndWithCode255AndTheirMessage) {
    std::string copy = bound("alpha\nbeta\ngamma\n");
    size_t index = fixture::readFile(ZeloProgram).size() + 6;  // behind the empty logo block
    size_t text = index + 10 + 4 * 4;
    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"cut inside the index", damaged("cut-index", [&](std::string& b) { b.resize(index + 12); }),
         "Damaged document index: the index runs past the end of the file"},
        {"cut inside the text", damaged("cut-text", [&](std::string& b) { b.resize(text + 8); }),
         "Damaged document index: the line ends run past the text"},
        {"wrong line count", damaged("count", [&](std::string& b) { b.replace(index + 4, 2, fixture::le16(4)); }),
         "Damaged document index: the block length does not match the line count"},
        {"decreasing line ends",
         damaged("order", [&](std::string& b) { b.replace(index + 10 + 8, 4, fixture::le32(2)); }),
         "Damaged document index: the line ends do not increase"},
    };
    // clang-format on
    for (const Case& c : cases) {
        RunResult run = fixture::runProgram({c.path});
        EXPECT_EQ(run.exitCode, 255) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name << ": nothing may be shown";
    }
}

}  // namespace
