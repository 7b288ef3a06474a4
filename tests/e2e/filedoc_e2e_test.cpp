// End-to-end: the plain zelo given a text file in a pseudo-terminal. The file shown converted
// with its name and date in the status line, a search and a copy on it, names that read as
// option words, the files it cannot show (one line, exit code 1, the terminal as it was), the
// file written out as UTF-8 into a pipe, and --version.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../fixtures/cells.h"
#include "../fixtures/run_program.h"
#include "../fixtures/temp_dir.h"
#include "../fixtures/text_lines.h"
#include "term.h"

namespace {

namespace fs = std::filesystem;
using e2e::Term;
namespace key = e2e::key;
using fixture::RunResult;
using fixture::trimmed;

// 15 July 1993, 10:00 UTC.
constexpr time_t FileTime = 742730400;

std::string lineText(int k) {
    char text[48];
    std::snprintf(text, sizeof text, "Line %03d of the notes", k);
    return text;
}

class FileDocE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fixture::testDirectory("zelo-filedoc-e2e");
        for (int k = 1; k <= 100; ++k) lines.push_back(lineText(k));
        lines[0] = "Caf\u00e9 \u2014\tnotes";
        lines[59] = "Line 060 holds the Needle";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes `lines` to `name` in the test's directory, with the file time of the tests.
    std::string writeNotes(const std::string& name) {
        std::string path = (dir / name).string();
        fs::create_directories(fs::path(path).parent_path());
        fixture::writeLines(path, lines);
        const timeval times[2] = {{FileTime, 0}, {FileTime, 0}};
        ::utimes(path.c_str(), times);
        return path;
    }

    std::unique_ptr<Term> view(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"/-I"};
        all.insert(all.end(), args.begin(), args.end());
        return std::make_unique<Term>(
            e2e::TermOptions{.program = fixture::ZeloProgram,
                             .args = all,
                             .env = {"TERM=xterm", "ZELO_MOUSE=off", "TZ=UTC"},
                             .cwd = dir.string()});
    }

    fs::path dir;
    std::vector<std::string> lines;
};

// The lines as a copy to a file holds them: the characters shown, in UTF-8.
std::vector<std::string> shownLines(std::vector<std::string> lines) {
    lines[0] = "Caf\u00e9 -  notes";  // the dash's look-alike, the tab to column 9
    return lines;
}

TEST_F(FileDocE2E, TheFileIsShownSearchedAndCopiedAsABoundCopyWouldBe) {
    writeNotes("notes.txt");
    auto t = view({"notes.txt"});
    ASSERT_TRUE(t->waitFor("Line     1:  100")) << t->screenText();
    t->settle();
    EXPECT_EQ(trimmed(t->row(2)), "Caf\u00e9 -  notes") << t->screenText();
    EXPECT_EQ(trimmed(t->row(3)), lineText(2));
    EXPECT_EQ(t->row(25), "==notes.txt" + std::string(20, ' ') +
                              " 07/15/93 10:00 Line     1:  100 Col    1:  25===")
        << "the file's name and modification time\n"
        << t->screenText();

    t->send("/");
    ASSERT_TRUE(t->waitFor("Search for what character string?")) << t->screenText();
    t->send("needle");
    t->send(key::enter);
    ASSERT_TRUE(t->waitFor("Line    60:  100")) << t->screenText();
    EXPECT_EQ(trimmed(t->row(2)), "Line 060 holds the Needle") << t->screenText();

    t->send(key::alt('c'));
    ASSERT_TRUE(t->waitFor("COPY <F>ile")) << t->screenText();
    t->send("f");
    ASSERT_TRUE(t->waitFor("Enter file name to write to?")) << t->screenText();
    t->send("whole.txt");
    t->send(key::enter);
    ASSERT_TRUE(t->waitFor([&] { return t->row(25).find("notes.txt") != std::string::npos; }, 8000))
        << t->screenText();
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
    EXPECT_EQ(fixture::readFile((dir / "whole.txt").string()),
              fixture::fileLines(shownLines(lines), 1, 100));
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(dir))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()),
              (std::set<std::string>{"notes.txt", "whole.txt"}))
        << "nothing but the copy asked for is written";
}

// Each name would read as an option word: a start line, a printer port, the monochrome switch.
TEST_F(FileDocE2E, AnArgumentThatNamesAFileIsThatFileWhateverItReadsAs) {
    const std::vector<std::string> names = {"-1/x", "/proc/self/cwd/-25", "-mono"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        lines[1] = "This is " + name;
        writeNotes(name[0] == '/' ? "-25" : name);
        auto t = view({name});
        ASSERT_TRUE(t->waitFor("This is " + name)) << t->screenText();
        ASSERT_TRUE(t->waitFor("Line     1:  100")) << t->screenText();
        EXPECT_EQ(fixture::coloursOf(*t, 25, 1), (fixture::Colours{15, 4}))
            << "the colour set stays";
        t->send(key::esc);
        EXPECT_EQ(t->waitExit().describe(), "exit 0");
    }
}

TEST_F(FileDocE2E, AFileItCannotShowIsOneLineAndExitCodeOne) {
    struct Case {
        std::string name;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"missing.txt", "zelo: cannot read missing.txt: No such file or directory"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = view({c.name});
        EXPECT_EQ(t->waitExit().describe(), "exit 1");
        EXPECT_NE(t->screenText().find(c.message), std::string::npos) << t->screenText();
        EXPECT_EQ(t->screenText().find("Line "), std::string::npos) << "the viewer drew nothing";
        EXPECT_EQ(e2e::termiosDifference(t->termiosBefore(), t->termiosNow()), "");
        EXPECT_EQ(e2e::decModesLeftChanged(t->output()), "");

        RunResult piped = fixture::runProgram({fixture::ZeloProgram, "/-I", c.name}, dir.string());
        EXPECT_EQ(piped.exitCode, 1);
        EXPECT_EQ(piped.err, c.message + "\n");
        EXPECT_EQ(piped.out, "");
    }
}

// A file of far more lines than the index holds is read up to its 16000th line: End shows that
// line last, and the status line counts 16000.
TEST_F(FileDocE2E, AFileOfMoreThan16000LinesShowsItsFirst16000) {
    lines.clear();
    for (int k = 1; k <= 40000; ++k) lines.push_back("Row " + std::to_string(k) + " of many");
    writeNotes("long.txt");
    auto t = view({"long.txt"});
    ASSERT_TRUE(t->waitFor("Showing the first 16000 lines")) << t->screenText();
    t->send(key::end);
    ASSERT_TRUE(t->waitFor("Row 16000 of many")) << t->screenText();
    ASSERT_TRUE(t->waitFor(":16000 Col")) << t->screenText();
    t->settle();
    EXPECT_EQ(t->screenText().find("Row 16001"), std::string::npos) << t->screenText();
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// A pager in a pipe must not change the data: the plain program passes its input on as cat
// does, whether named or piped in; a bound copy of the same file writes its lines as UTF-8.
TEST_F(FileDocE2E, IntoAPipeTheInputGoesOnByteForByteAndABoundCopyWritesUtf8Lines) {
    std::string notes = writeNotes("notes.txt");
    fixture::writeFile(notes, fixture::readFile(notes) + "a CR LF\r\n\x1b[1mbold\x1b[m\xe9 no end");
    const std::string input = fixture::readFile(notes);
    const std::string zelo = "'" + fixture::ZeloProgram + "' /-I";
    const std::vector<std::vector<std::string>> commands = {
        {fixture::ZeloProgram, "/-I", "notes.txt"},
        {"/bin/sh", "-c", "cat notes.txt | " + zelo},
        {"/bin/sh", "-c", zelo + " - < notes.txt"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.back());
        RunResult piped = fixture::runProgram(command, dir.string());
        EXPECT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_EQ(piped.out, input);
    }

    fixture::writeLines(notes, lines);
    RunResult bound = fixture::bindCopy(notes, (dir / "COPY").string());
    ASSERT_EQ(bound.exitCode, 0) << bound.err;
    RunResult copy = fixture::runProgram({(dir / "COPY").string(), "/-I"}, dir.string());
    EXPECT_EQ(copy.exitCode, 0) << copy.err;
    std::string expected = "Caf\u00e9 -  notes\n";
    for (int k = 2; k <= 100; ++k) expected += lines[k - 1] + "\n";
    EXPECT_EQ(copy.out, expected);
}

TEST_F(FileDocE2E, VersionOfThePlainProgramAndABoundCopysDocument) {
    auto t = std::make_unique<Term>(e2e::TermOptions{
        .program = fixture::ZeloProgram, .args = {"--version"}, .env = {"TERM=xterm"}});
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
    EXPECT_EQ(t->output(), "zelo " ZELO_VERSION "\r\n") << "the terminal is left alone";

    // A bound copy reads the word as the option words are read, and shows its document.
    std::string notes = writeNotes("notes.txt");
    RunResult bound = fixture::bindCopy(notes, (dir / "COPY").string());
    ASSERT_EQ(bound.exitCode, 0) << bound.err;
    RunResult copy =
        fixture::runProgram({(dir / "COPY").string(), "/-I", "--version"}, dir.string());
    EXPECT_EQ(copy.exitCode, 0) << copy.err;
    EXPECT_EQ(copy.out.substr(0, copy.out.find('\n')), "Caf\u00e9 -  notes");
}

}  // namespace
