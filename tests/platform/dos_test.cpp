// The mouse and DOS services: the pointer's pixel plane, press counts and limits, and the DOS
// look-ups run against a real temporary directory that stands in for drive C:.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "../fixtures/temp_drive.h"
#include "platform/dos.h"
#include "platform/screen.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;
using fixture::readFile;

// ---- Mouse ----------------------------------------------------------------------------------

class Mouse : public ::testing::Test {
protected:
    void SetUp() override { mouse = MouseState{}; }
    void TearDown() override { mouse = MouseState{}; }
};

TEST_F(Mouse, StateGivesTheCellOfThePixel) {
    struct Case {
        int16_t x, y, row, column;
    };
    const Case cases[] = {
        {0, 0, 1, 1}, {639, 199, 25, 80}, {7, 8, 2, 1}, {8, 7, 1, 2}, {43, 3, 1, 6}};
    for (const Case& c : cases) {
        mouse.x = c.x;
        mouse.y = c.y;
        int16_t row = 0, column = 0;
        MSSTATE(row, column);
        EXPECT_EQ(row, c.row) << "pixel (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(column, c.column) << "pixel (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(Mouse, MovePutsThePointerInsideTheCell) {
    MSMOVE(1, 6);
    EXPECT_EQ(mouse.x, 43);
    EXPECT_EQ(mouse.y, 3);
    MSMOVE(25, 80);
    EXPECT_EQ(mouse.x, 635);
    EXPECT_EQ(mouse.y, 195);
    int16_t row = 0, column = 0;
    MSSTATE(row, column);
    EXPECT_EQ(row, 25);
    EXPECT_EQ(column, 80);
}

TEST_F(Mouse, PressCountsAreReportedOnce) {
    mouse.leftPresses = 3;
    mouse.rightPresses = 1;
    int16_t left = -1, right = -1;
    MSPRESS(left, right);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 1);
    MSPRESS(left, right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
}

TEST_F(Mouse, LimitClampsThePointerAtOnceAndLater) {
    mouse.x = 600;
    mouse.y = 190;
    // The prompt field of the line editor: one row of cells, column 30 on, 40 wide, row 25.
    MSLIMIT(8 * 30 - 4, 8 * 25 - 4, 8 * (30 + 40 - 1) - 4, 8 * 25 - 4);
    EXPECT_EQ(mouse.x, 548);
    EXPECT_EQ(mouse.y, 196);
    MSMOVE(1, 1);
    EXPECT_EQ(mouse.x, 236);
    EXPECT_EQ(mouse.y, 196);
    MSMOVE(25, 35);
    EXPECT_EQ(mouse.x, 275);
    EXPECT_EQ(mouse.y, 196);

    MSLIMIT(100, 50, 10, 5);  // the ends in either order
    EXPECT_EQ(mouse.xmin, 10);
    EXPECT_EQ(mouse.xmax, 100);
    EXPECT_EQ(mouse.ymin, 5);
    EXPECT_EQ(mouse.ymax, 50);
    EXPECT_EQ(mouse.x, 100);
    EXPECT_EQ(mouse.y, 50);

    MSLIMIT(1, 1, 640, 200);
    MSMOVE(25, 80);
    EXPECT_EQ(mouse.x, 635);
    EXPECT_EQ(mouse.y, 195);
}

TEST_F(Mouse, ShowAndHideSwitchThePointer) {
    MSSHOW();
    EXPECT_TRUE(mouse.visible);
    MSHIDE();
    EXPECT_FALSE(mouse.visible);
}

// Without an active terminal there is no mouse, and ZELO_MOUSE=off means none either.
TEST_F(Mouse, ResetWithoutMouseGivesNoButtonsAndNoReporting) {
    for (const char* setting : {"off", static_cast<const char*>(nullptr)}) {
        if (setting)
            setenv("ZELO_MOUSE", setting, 1);
        else
            unsetenv("ZELO_MOUSE");
        mouse.buttons = 7;
        int16_t buttons = 9;
        MSRESET(buttons);
        EXPECT_EQ(buttons, 0) << "ZELO_MOUSE=" << (setting ? setting : "(unset)");
        EXPECT_EQ(mouse.buttons, 0);
        EXPECT_FALSE(mouse.reporting);
    }
    unsetenv("ZELO_MOUSE");
}

// ---- A temporary drive C: -------------------------------------------------------------------

// Points drive C: at a fresh temporary directory and makes it the working directory.
class DosDrive : public ::testing::Test {
protected:
    void SetUp() override { drive.enter(); }
    void makeFile(const fs::path& relative, const std::string& content = "x") {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << content;
    }

    fixture::TempDrive drive{"dos"};
    const fs::path root = drive.root;
};

// Only a regular file: whoever opens a FIFO for reading next would wait for its writer.
TEST_F(DosDrive, FileExistsOnlyForARegularFileThatOpens) {
    makeFile("report.txt");
    makeFile("sub/inner.txt");
    const std::string longName(100, 'n');
    makeFile(longName);
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    fs::create_symlink(root / "report.txt", root / "toreport");
    fs::create_symlink("/dev/null", root / "device");
    struct Case {
        Text path;
        int16_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {"report.txt", -1},
        {"REPORT.TXT", -1},
        {"C:\\REPORT.TXT", -1},
        {"c:/sub/INNER.TXT", -1},
        {"sub", 0},                                  // a directory does not open as a file
        {"C:\\SUB", 0},
        {"fifo", 0},
        {"device", 0},
        {"toreport", -1},                            // a link counts as what it leads to
        {"", 0},
        {"missing.txt", 0},
        {"Q:\\REPORT.TXT", 0},                       // no drive Q
        {Text("report.txt\0junk", 15), -1},          // the name ends at a NUL
        {longName, -1},                              // looked up whole, not cut to 79
        {longName.substr(0, 79), 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(FEXISTS(c.path), c.expected) << "FEXISTS(\"" << c.path << "\")";
}

TEST_F(DosDrive, FileExistsIsFalseForAnUnreadableFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    makeFile("secret.txt");
    fs::permissions(root / "secret.txt", fs::perms::none);
    EXPECT_EQ(FEXISTS("secret.txt"), 0);
}

// A copy asks before it writes over any entry, so every kind counts, the ones that do not open
// for reading too; only the same name, in any letter case, is that entry.
TEST_F(DosDrive, AnEntryOfAnyKindExists) {
    makeFile("report.txt");
    makeFile("Notes.txt.gpg");
    makeFile("sub/inner.txt");
    makeFile("writeonly.txt");
    fs::permissions(root / "writeonly.txt", fs::perms::owner_write);
    fs::create_symlink(root / "nowhere.txt", root / "dangling.txt");
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    struct Case {
        Text path;
        bool expected;
    };
    // clang-format off
    const Case cases[] = {
        {"report.txt", true},
        {"C:\\REPORT.TXT", true},
        {"writeonly.txt", true},
        {"dangling.txt", true},
        {"DANGLING.TXT", true},
        {"fifo", true},
        {"sub", true},
        {"sub\\INNER.TXT", true},
        {"nowhere.txt", false},
        {"report", false},
        {"report.txt.bak", false},
        {"notes.txt", false},
        {"", false},
        {"Q:\\REPORT.TXT", false},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(entryExists(c.path), c.expected) << "entryExists(\"" << c.path << "\")";
    EXPECT_FALSE(fs::exists(root / "nowhere.txt"));
}

TEST_F(DosDrive, CurrentDirectoryInDosForm) {
    fs::create_directories(root / "Sub" / "deeper");
    struct Case {
        fs::path cwd;
        Text drive;
        Text expected;
    };
    // clang-format off
    const Case cases[] = {
        {root, "", "\\"},
        {root, "C", "\\"},
        {root, "c", "\\"},
        {root, "Q", ""},
        {root / "Sub" / "deeper", "", "\\SUB\\DEEPER"},
        {root / "Sub" / "deeper", "C", "\\SUB\\DEEPER"},
        {root.parent_path(), "", ""},                // outside drive C:
    };
    // clang-format on
    for (const Case& c : cases) {
        fs::current_path(c.cwd);
        EXPECT_EQ(CURDIR(c.drive), c.expected) << "CURDIR(\"" << c.drive << "\") in " << c.cwd;
    }
    EXPECT_EQ(CURDRIVE(), "C");
}

TEST_F(DosDrive, DirectoryExistsRules) {
    fs::create_directories(root / "dos" / "sub");
    makeFile("file.txt");
    struct Case {
        Text path;
        int16_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {"", 0},
        {"\\", -1},
        {"/", -1},                                   // "/" separates names as "\" does
        {"C:", -1},
        {"C:/", -1},
        {"C:\\", -1},
        {"c:", -1},
        {"Q:", 0},
        {"Q:\\", 0},
        {"*.*", 0},
        {"d?s", 0},
        {"C:\\DOS\\", 0},                            // a trailing backslash finds nothing
        {"dos/", 0},
        {"C:\\DOS", -1},
        {"dos", -1},
        {"DOS\\SUB", -1},
        {"\\dos\\sub", -1},
        {"C:\\DOS\\MISSING", 0},
        {"Q:\\DOS", 0},
        {"file.txt", 0},
        {"C:\\FILE.TXT", 0},
        {Text("dos\0*", 5), -1},                     // the name ends at a NUL
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(DIREXIST(c.path), c.expected) << "DIREXIST(\"" << c.path << "\")";
    EXPECT_EQ(CURDRIVE(), "C");
    EXPECT_EQ(CURDIR(""), "\\");
}

TEST_F(DosDrive, SetDriveChangesNothing) {
    for (const char* letter : {"", "C", "Q", "a"}) {
        SETDRIVE(letter);
        EXPECT_EQ(CURDRIVE(), "C") << "after SETDRIVE(\"" << letter << "\")";
        EXPECT_EQ(fs::current_path(), root);
    }
}

TEST_F(DosDrive, ExePathInDosFormWholeHoweverLong) {
    const std::string r = root.string();
    const std::string deep = "/" + std::string(60, 'd') + "/" + std::string(30, 'e');
    struct Case {
        std::string host;
        Text expected;
    };
    // clang-format off
    const Case cases[] = {
        {r + "/bin/zelo", "C:\\BIN\\ZELO"},
        {r + "/Tools/Zelo.exe", "C:\\TOOLS\\ZELO.EXE"},
        {r + deep, "C:\\" + std::string(60, 'D') + "\\" + std::string(30, 'E')},   // not cut
        {"/somewhere/else", ""},                     // outside drive C:
        {"", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        dosMapping.exePath = c.host;
        Text buffer(80, ' ');
        int16_t length = -1;
        EXEPATH(buffer, length);
        EXPECT_EQ(length, static_cast<int16_t>(c.expected.size())) << c.host;
        EXPECT_EQ(buffer.substr(0, length), c.expected) << c.host;
        const size_t kept = std::max<size_t>(80, c.expected.size());
        EXPECT_EQ(buffer, c.expected + std::string(kept - c.expected.size(), ' ')) << c.host;
    }
}

TEST(DosServices, CommandTail) {
    const DosMapping saved = dosMapping;
    struct Case {
        Text args;
        Text expected;
    };
    // clang-format off
    const Case cases[] = {
        {"  /mono  x.txt ", "/MONO  X.TXT "},
        {"", ""},
        {"   ", ""},
        {"/e:12\rrest", "/E:12"},
        {Text("ab\0cd", 5), "AB"},
        {"\x84z", "\x84Z"},                          // only a to z change
    };
    // clang-format on
    for (const Case& c : cases) {
        dosMapping.args = c.args;
        EXPECT_EQ(CMDTAIL(), c.expected) << "args \"" << c.args << "\"";
    }
    dosMapping = saved;
}

TEST(DosServices, ExitCodeKeepsTheLowByte) {
    const struct { int16_t code, kept; } cases[] = {{1, 1}, {255, 255}, {256 + 7, 7}, {0, 0}};
    for (const auto& c : cases) {
        SETEXIT(c.code);
        EXPECT_EQ(exitCode(), c.kept) << "SETEXIT(" << c.code << ")";
    }
}

TEST(DosServices, VersionIsThreeOrLater) {
    int16_t major = 0, minor = -1;
    DOSVER(major, minor);
    EXPECT_GE(major, 3);
    EXPECT_GE(minor, 0);
    EXPECT_LE(minor, 99);
}

TEST(DosServices, ClockAddsTheOffsetAndNeverGoesBack) {
    const DosMapping saved = dosMapping;
    dosMapping.clockOffset = 0;
    double first = CLOCKSEC();
    double second = CLOCKSEC();
    EXPECT_GE(second, first);
    dosMapping.clockOffset = 5000;
    double shifted = CLOCKSEC();
    EXPECT_GE(shifted - second, 5000 - 0.001);
    EXPECT_LT(shifted - second, 5000 + 600);
    dosMapping = saved;
}

// ---- The pause --------------------------------------------------------------------------------

// Runs body in a child whose standard input and output are the given descriptors (or a fresh
// pseudo-terminal when both are -1); the child's exit code, or -signal when it died.
int inChild(int in, int out, int (*body)()) {
    int master = -1;
    pid_t child = (in < 0 && out < 0) ? forkpty(&master, nullptr, nullptr, nullptr) : fork();
    if (child == 0) {
        if (in >= 0) dup2(in, STDIN_FILENO);
        if (out >= 0) dup2(out, STDOUT_FILENO);
        alarm(20);  // a pause that never ends kills the child instead of the test run
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (master >= 0) close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(DosPause, WithoutATerminalItDoesNotWait) {
    int devNull = open("/dev/null", O_RDWR);
    ASSERT_GE(devNull, 0);
    auto untilKey = [] {
        SLEEPSEC(0);
        return 0;
    };
    auto forAnHour = [] {
        SLEEPSEC(3600);
        return 0;
    };
    EXPECT_EQ(inChild(devNull, devNull, untilKey), 0) << "SLEEPSEC(0) with no terminal";
    EXPECT_EQ(inChild(devNull, devNull, forAnHour), 0) << "SLEEPSEC(3600) with no terminal";
    EXPECT_EQ(inChild(devNull, -1, untilKey), 0)
        << "a terminal on standard output, but no screen shown";
    close(devNull);
}

TEST(DosPause, AWaitingKeyEndsItAndStaysWaiting) {
    auto body = [] {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return 2;
        screen.pendingKeys.clear();
        screen.pendingKeys.push_back("x");
        SLEEPSEC(0);
        SLEEPSEC(3600);
        return screen.pendingKeys.size() == 1 && screen.pendingKeys.front() == "x" ? 0 : 1;
    };
    EXPECT_EQ(inChild(-1, -1, body), 0) << "2: no terminal in the child, 1: the key was taken";
}

// ---- The shell --------------------------------------------------------------------------------

class DosShell : public DosDrive {
protected:
    void SetUp() override {
        DosDrive::SetUp();
        for (const char* name : {"COMSPEC", "SHELL"}) {
            const char* value = getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // A shell that writes how many arguments it got into a file of its own name.
    std::string makeShell(const std::string& name) {
        fs::path script = root / name;
        std::ofstream(script) << "#!/bin/sh\necho \"$#\" > '" << (root / (name + ".ran")).string()
                              << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    bool ran(const std::string& name) { return fs::exists(root / (name + ".ran")); }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DosShell, RunsComspecElseShellWithoutArguments) {
    setenv("COMSPEC", makeShell("comspec").c_str(), 1);
    setenv("SHELL", makeShell("login").c_str(), 1);
    DOSSHELL();
    EXPECT_TRUE(ran("comspec"));
    EXPECT_FALSE(ran("login")) << "COMSPEC goes first";
    EXPECT_EQ(readFile(root / "comspec.ran"), "0\n") << "the shell gets no arguments";

    unsetenv("COMSPEC");
    DOSSHELL();
    EXPECT_TRUE(ran("login")) << "without COMSPEC, SHELL";
}

TEST_F(DosShell, EmptyComspecCountsAsUnset) {
    setenv("COMSPEC", "", 1);
    setenv("SHELL", makeShell("login").c_str(), 1);
    DOSSHELL();
    EXPECT_TRUE(ran("login"));
}

TEST_F(DosShell, ANameIsRunNotInterpreted) {
    // A shell name with blanks and a semicolon is one program name, never a command line.
    std::string odd = makeShell("my shell;touch hacked");
    setenv("COMSPEC", odd.c_str(), 1);
    DOSSHELL();
    EXPECT_TRUE(ran("my shell;touch hacked"));
    EXPECT_FALSE(fs::exists(root / "hacked"));
}

TEST_F(DosShell, AShellThatCannotStartIsFatal) {
    setenv("COMSPEC", (root / "no-such-shell").c_str(), 1);
    EXPECT_EXIT(DOSSHELL(), ::testing::ExitedWithCode(255), "Illegal function call");
    makeFile("not-executable", "#!/bin/sh\n");
    setenv("COMSPEC", (root / "not-executable").c_str(), 1);
    EXPECT_EXIT(DOSSHELL(), ::testing::ExitedWithCode(255), "Illegal function call");
}

TEST_F(DosShell, FallsBackToBinShWhenNothingIsSet) {
    unsetenv("COMSPEC");
    unsetenv("SHELL");
    // /bin/sh reads its commands from standard input: give it one and the end of input.
    auto body = [] {
        DOSSHELL();
        return 0;
    };
    fs::path commands = root / "commands";
    std::ofstream(commands) << "echo fallback > '" << (root / "sh.ran").string() << "'\n";
    int in = open(commands.c_str(), O_RDONLY);
    int devNull = open("/dev/null", O_WRONLY);
    EXPECT_EQ(inChild(in, devNull, body), 0);
    close(in);
    close(devNull);
    EXPECT_EQ(readFile(root / "sh.ran"), "fallback\n");
}

}  // namespace
}  // namespace zelo
