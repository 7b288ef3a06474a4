// End-to-end: ZELO.INI on real bound copies. The current directory before the executable's own,
// a COLOR= record that changes the colours on the screen, /-I, and the start-up lines of a copy
// whose standard output is no terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "term.h"

namespace {

namespace fs = std::filesystem;
using e2e::Term;

const std::string Tunezelo = ZELO_BINARY_DIR "/tunezelo";

struct Colours {
    int fg, bg;
    bool operator==(const Colours&) const = default;
};

struct Finished {
    int code = -1;
    std::string out;
};

// Runs a program in cwd with standard input on /dev/null, its standard output in a pipe and no
// controlling terminal.
Finished runPiped(const std::vector<std::string>& argv, const fs::path& cwd) {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(null, 2);
        close(out[0]);
        setsid();
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    Finished result;
    char buffer[4096];
    pollfd fd = {out[0], POLLIN, 0};
    while (poll(&fd, 1, 15000) > 0) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.out.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

class IniE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (fs::exists("/ZELO.INI")) GTEST_SKIP() << "a ZELO.INI at the root of drive C: is read first";
        dir = fs::temp_directory_path() /
              ("zelo-ini-e2e-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "bin");
        {
            std::ofstream document(dir / "doc.txt");
            for (int k = 1; k <= 30; ++k) document << "Line " << k << " of the settings test\n";
        }
        copy = (dir / "bin" / "INICOPY").string();
        Finished bound = runPiped({Tunezelo, "bind", (dir / "doc.txt").string(), "-o", copy,
                                   "--title", "Settings test"},
                                  dir);
        ASSERT_EQ(bound.code, 0);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    void writeIni(const fs::path& where, const std::string& records) {
        std::ofstream(where, std::ios::binary) << records;
    }
    std::unique_ptr<Term> start(const std::vector<std::string>& args = {}) {
        auto t = std::make_unique<Term>(e2e::TermOptions{
            .program = copy, .args = args, .env = {"TERM=xterm", "ZELO_MOUSE=off"},
            .cwd = (dir / "work").string()});
        EXPECT_TRUE(t->waitFor("Settings test")) << t->screenText();
        t->settle();
        return t;
    }
    static Colours coloursOf(const Term& t, int row, int col) {
        e2e::CellInfo cell = t.cell(row, col);
        return {cell.fg, cell.bg};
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
    const Step steps[] = {
        {"both present", nullptr, {15, 1}},
        {"beside the executable only", "work/ZELO.INI", {15, 2}},
        {"none", "bin/zelo.ini", {15, 4}},
    };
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
    writeIni(dir / "work" / "ZELO.INI", "PORT=LPT2:\r\n  bogus record  \r\nCOLOR=150 151 157 143\r\n");
    Finished run = runPiped({copy}, dir / "work");
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("Using ZELO.INI...\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Invalid record type in ZELO.INI: bogus record\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Line 30 of the settings test"), std::string::npos) << run.out;
}

}  // namespace
