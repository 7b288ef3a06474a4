// End-to-end: the default options a copy is bound with are the ones it starts with. Words
// typed in lower case take effect as they do on the command line, and words the copy would
// take for a file name or its help are refused at the bind, which then writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../fixtures/cells.h"
#include "../fixtures/run_program.h"
#include "../fixtures/temp_dir.h"
#include "term.h"

namespace {

namespace fs = std::filesystem;
using fixture::Colours;
using fixture::expectRowColours;
using fixture::trimmed;

constexpr Colours TextColours = {15, 0};
constexpr Colours MonoBarColours = {0, 7};

class SlotWords : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fixture::testDirectory("zelo-slotwords");
        std::vector<std::string> lines;
        for (int k = 1; k <= 60; ++k) lines.push_back("Document line " + std::to_string(k));
        fixture::writeLines(dir / "doc.txt", lines);
    }
    void TearDown() override { fs::remove_all(dir); }

    fixture::RunResult bind(const std::string& copy, const std::string& options) {
        return fixture::bindCopy(dir / "doc.txt", (dir / copy).string(),
                                 {"--title", "Slot words", "--options", options});
    }

    fs::path dir;
};

TEST_F(SlotWords, ACopyBoundWithLowerCaseWordsStartsAsTheyAsk) {
    fixture::RunResult bound = bind("MONO", "/mono /30 /-i");
    ASSERT_EQ(bound.exitCode, 0) << bound.err;
    e2e::Term t(e2e::TermOptions{.program = (dir / "MONO").string(),
                                 .env = {"TERM=xterm", "ZELO_MOUSE=off"},
                                 .cwd = dir.string()});
    ASSERT_TRUE(t.waitFor("Line    30:")) << t.screenText();
    EXPECT_EQ(trimmed(t.row(2)), "Document line 30") << t.screenText();
    expectRowColours(t, 1, MonoBarColours);
    expectRowColours(t, 2, TextColours);
    expectRowColours(t, 25, MonoBarColours);
    t.send(e2e::key::esc);
    EXPECT_EQ(t.waitExit().describe(), "exit 0");
}

TEST_F(SlotWords, ABindWithWordsTheCopyWouldRefuseWritesNothing) {
    for (const char* words : {"/foo /bar", "/MONO other.txt", "help", "/? /MONO", "@list"}) {
        SCOPED_TRACE(words);
        fixture::RunResult bound = bind("REFUSED", words);
        EXPECT_EQ(bound.exitCode, 1);
        EXPECT_EQ(bound.err.rfind("tunezelo: --options: a copy takes no ", 0), 0u) << bound.err;
        EXPECT_FALSE(fs::exists(dir / "REFUSED"));
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"doc.txt"}) << "a temporary file was left behind";
}

}  // namespace
