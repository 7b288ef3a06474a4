// End-to-end: ZELO.INI on real bound copies. The current directory before the executable's own,
// a COLOR= record that changes the colours on the screen, /-I, and the start-up lines of a copy
// whose standard output is no terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../fixtures/cells.h"
#include "../fixtures/run_program.h"
#include "../fixtures/temp_dir.h"
#include "term.h"

namespace {

namespace fs = std::filesystem;
using e2e::Term;
using fixture::Colours;
using fixture::coloursOf;
using fixture::RunResult;

class IniE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (fs::exists("/ZELO.INI"))
            GTEST_SKIP() << "a ZELO.INI at the root of drive C: is read first";
        dir = fixture::testDirectory("zelo-ini-e2e");
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "bin");
        {
            std::ofstream document(dir / "doc.txt");
            for (int k = 1; k <= 30; ++k) document << "Line " << k << " of the settings test\n";
        }
        copy = (dir / "bin" / "INICOPY").string();
        RunResult bound = fixture::bindCopy(dir / "doc.txt", copy, {"--title", "Settings test"});
        ASSERT_EQ(bound.exitCode, 0) << bound.err;
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    void writeIni(const fs::path& where, const std::string& records) {
        std::ofstream(where, std::ios::binary) << records;
    }
    std::unique_ptr<Term> start(const std::vector<std::string>& args = {}) {
        auto t = std::make_unique<Term>(e2e::TermOptions{.program = copy,
                                                         .args = args,
                                                         .env = {"TERM=xterm", "ZELO_MOUSE=off"},
                                                         .cwd = (dir / "work").string()});
        EXPECT_TRUE(t->waitFor("Settings test")) << t->screenText();
        t->settle();
        return t;
    }

    fs::path dir;
    std::string copy;
};

// The bar colours tell which file was read: red from the current directory, green from beside
// the executable, blue (the default) from none.
TEST_F(IniE2E, TheCurrentDirectoryComesBeforeTheExecutablesOwn) {
    writeIni(dir / "work" / "ZELO.INI", "COLOR=150 154 157 143\r\n");
    writeIni(dir / "bin" / "zelo.ini", "COLOR=150 152 157 143\r\n");
    struct Step {
        const char* what;
        const char* remove;
        Colours bar;
    };
    // clang-format off
    const Step steps[] = {
        {"both present", nullptr, {15, 1}},
        {"beside the executable only", "work/ZELO.INI", {15, 2}},
        {"none", "bin/zelo.ini", {15, 4}},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.remove != nullptr) fs::remove(dir / step.remove);
        auto t = start();
        EXPECT_EQ(coloursOf(*t, 1, 1), step.bar) << t->screenText();
        EXPECT_EQ(coloursOf(*t, 25, 80), step.bar);
        t->send(e2e::key::esc);
        EXPECT_EQ(t->waitExit().describe(), "exit 0");
    }
}

// A copy reads the ZELO.INI of its own directory, not that of a sibling whose name differs in
// case alone: red from its own, green from the sibling.
TEST_F(IniE2E, TheFileBesideTheExecutableIsInItsOwnDirectory) {
    fs::create_directories(dir / "mydir");
    fs::create_directories(dir / "MyDir");
    fs::copy_file(copy, dir / "mydir" / "INICOPY");
    copy = (dir / "mydir" / "INICOPY").string();
    writeIni(dir / "MyDir" / "ZELO.INI", "COLOR=150 152 157 143\r\n");
    writeIni(dir / "mydir" / "ZELO.INI", "COLOR=150 154 157 143\r\n");
    auto t = start();
    EXPECT_EQ(coloursOf(*t, 1, 1), (Colours{15, 1})) << t->screenText();
    t->send(e2e::key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(IniE2E, AColourRecordChangesTheScreenAndSlashMinusISkipsIt) {
    writeIni(dir / "work" / "ZELO.INI", "; house colours\r\nCOLOR=141 007 157 143\r\n");
    auto t = start();
    for (int row = 2; row <= 24; ++row) {
        EXPECT_EQ(coloursOf(*t, row, 1), (Colours{11, 4})) << "text yellow on blue, row " << row;
        EXPECT_EQ(coloursOf(*t, row, 80), (Colours{11, 4})) << "row " << row;
    }
    EXPECT_EQ(coloursOf(*t, 1, 1), (Colours{0, 7})) << "bar black on white";
    EXPECT_EQ(coloursOf(*t, 25, 1), (Colours{0, 7}));
    t->send(e2e::key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");

    auto skipped = start({"/-I"});
    EXPECT_EQ(coloursOf(*skipped, 2, 1), (Colours{15, 0}));
    EXPECT_EQ(coloursOf(*skipped, 1, 1), (Colours{15, 4}));
    skipped->send(e2e::key::esc);
    EXPECT_EQ(skipped->waitExit().describe(), "exit 0");
}

// Without a terminal the start-up lines go to standard output, and an invalid record does not
// wait for a key that nobody can press.
TEST_F(IniE2E, WithoutATerminalTheStartupLinesAreWrittenOut) {
    writeIni(dir / "work" / "ZELO.INI",
             "PORT=LPT2:\r\n  bogus record  \r\nCOLOR=150 151 157 143\r\n");
    RunResult run = fixture::runWithoutTerminal({copy}, dir / "work");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("Using ZELO.INI...\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Invalid record type in ZELO.INI: bogus record\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Line 30 of the settings test"), std::string::npos) << run.out;
}

}  // namespace
