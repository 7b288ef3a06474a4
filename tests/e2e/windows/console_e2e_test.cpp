// End-to-end: the Windows copy on a console under wine shows what the Linux copy shows. One
// document is bound into a Linux copy and a Windows copy; the Linux copy runs in a
// pseudo-terminal and its screens after the first one, PgDn, End, a search, F1 and Esc are
// kept; then the Windows driver (console_driver.exe) runs the Windows copy on wine's console,
// types the same keys as key records and reads the cells back, screen by screen. The copy must
// end with code 0 and leave the console's size, window, modes and cursor as they were. The
// Windows copy lies in a directory named in Cyrillic. Beside it: the shell, a copy to a file
// and the output that is no console, both as Windows text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../fixtures/run_program.h"
#include "../../fixtures/temp_dir.h"
#include "term.h"

namespace {

namespace fs = std::filesystem;
using e2e::Term;
namespace key = e2e::key;

const std::string WindowsBuild = ZELO_WINDOWS_BINARY_DIR;

// A path as wine's programs name it: drive Z: is the host's root.
std::string winePath(const fs::path& path) { return "Z:" + path.string(); }

std::string screenOf(const Term& t) {
    std::string screen;
    for (int row = 1; row <= 25; ++row) {
        std::string text = t.row(row);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        screen += text + "\n";
    }
    return screen;
}

std::vector<std::string> screensIn(const std::string& all) {
    std::vector<std::string> screens;
    for (size_t at = 0, end; (end = all.find("\f\n", at)) != std::string::npos; at = end + 2)
        screens.push_back(all.substr(at, end - at));
    return screens;
}

// Runs the Windows copy under the driver on wine's console in a pseudo-terminal, with the
// screens it waits for in expected.txt; what the driver reported.
std::string runDriver(const fs::path& dir, const std::string& copy,
                      const std::vector<std::string>& steps) {
    std::vector<std::string> args = {WindowsBuild + "/tests/windows/console_driver.exe",
                                     winePath(copy), winePath(dir / "expected.txt"),
                                     winePath(dir / "shown.txt")};
    args.insert(args.end(), steps.begin(), steps.end());
    Term wine({.program = "/usr/lib/wine/wine64",
               .args = args,
               .env = {"WINEPREFIX=" + WindowsBuild + "/wine-prefix", "WINEDEBUG=-all",
                       "WINEDLLOVERRIDES=mscoree,mshtml=", "TERM=xterm", "ZELO_MOUSE=off"},
               .cwd = dir.string()});
    EXPECT_EQ(wine.waitExit(90000).code, 0) << wine.screenText();
    return fixture::readFile((dir / "shown.txt").string());
}

struct Step {
    const char* name;
    std::string linuxKeys;   // what a terminal sends
    std::string windowsKey;  // the driver's step
};

class WindowsConsoleE2E : public ::testing::Test {
protected:
    void SetUp() override { dir = fixture::testDirectory("zelo-windows-e2e"); }
    void TearDown() override { fs::remove_all(dir); }

    void bind(const std::string& copy, const std::vector<std::string>& more) {
        std::vector<std::string> options = {"--title", "Console test", "--date", "07/15/93 10:00"};
        options.insert(options.end(), more.begin(), more.end());
        fixture::RunResult bound = fixture::bindCopy((dir / "doc.txt").string(), copy, options);
        ASSERT_EQ(bound.exitCode, 0) << bound.err;
    }

    fs::path dir;
};

TEST_F(WindowsConsoleE2E, TheWindowsCopyShowsWhatTheLinuxCopyShowsForTheSameKeys) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 120; ++k)
        lines.push_back("Line " + std::to_string(k) + " of the document");
    fixture::writeLines((dir / "doc.txt").string(), lines);
    const std::string linuxCopy = (dir / "SHOWME").string();
    // The Windows copy lies in a directory whose name the code page cannot hold: it still
    // finds its own file, by the wide name of the directory the system gives it.
    fs::create_directories(dir / "Дмитрий");
    const std::string windowsCopy = (dir / "Дмитрий" / "SHOWME.EXE").string();
    bind(linuxCopy, {});
    bind(windowsCopy, {"--program", WindowsBuild + "/zelo.exe"});

    // clang-format off
    const std::vector<Step> steps = {
        {"PgDn", std::string(key::pgDn), "PgDn"},
        {"End", std::string(key::end), "End"},
        {"a search", "/Line 42 \r", ""},
        {"F1", key::F(1), "F1"},
        {"Esc", std::string(key::esc), "Esc"},
    };
    // clang-format on
    std::string expected;
    std::vector<std::string> driverSteps = {"screen"};
    {
        Term t(
            {.program = linuxCopy, .env = {"TERM=xterm", "ZELO_MOUSE=off"}, .cwd = dir.string()});
        ASSERT_TRUE(t.waitFor("Line     1:")) << t.screenText();
        t.settle();
        expected += screenOf(t) + "\f\n";
        for (const Step& step : steps) {
            if (std::string(step.name) == "a search") {
                t.send("/");
                ASSERT_TRUE(t.waitFor("Search for what character string?")) << t.screenText();
                t.send("Line 42 ");
                t.send(key::enter);
                driverSteps.insert(driverSteps.end(), {"type:/", "type:Line 42 ", "Enter"});
            } else {
                t.send(step.linuxKeys);
                driverSteps.push_back(step.windowsKey);
            }
            t.settle(400);
            expected += screenOf(t) + "\f\n";
            driverSteps.push_back("screen");
        }
        t.send(key::esc);
        EXPECT_EQ(t.waitExit().code, 0);
    }
    driverSteps.push_back("Esc");
    fixture::writeFile((dir / "expected.txt").string(), expected);

    const std::string shown = runDriver(dir, windowsCopy, driverSteps);
    const std::vector<std::string> want = screensIn(expected), got = screensIn(shown);
    ASSERT_EQ(got.size(), want.size()) << shown;
    const char* names[] = {"the first screen", "PgDn", "End", "a search", "F1", "Esc"};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "after " << names[i];
    const std::string tail = shown.substr(shown.rfind("\f\n") + 2);
    EXPECT_EQ(tail, "exit 0\nconsole as before\n");
}

}  // namespace

namespace {

// Alt-J runs COMSPEC (wine's cmd) on the copy's console; its EXIT brings the document back,
// and the console is as it was at the end.
TEST_F(WindowsConsoleE2E, TheShellRunsOnTheConsoleAndTheDocumentComesBack) {
    fixture::writeLines((dir / "doc.txt").string(), {"first line", "second line"});
    const std::string copy = (dir / "SHELL.EXE").string();
    bind(copy, {"--program", WindowsBuild + "/zelo.exe"});
    fixture::writeFile((dir / "expected.txt").string(), "");
    const std::string shown =
        runDriver(dir, copy,
                  {"wait:Line     1:", "AltJ", "wait:Type EXIT to return to ZELO", "wait:>",
                   "type:exit", "Enter", "wait:first line", "Esc"});
    EXPECT_EQ(shown,
              "seen Line     1:\nseen Type EXIT to return to ZELO\nseen >\nseen first line\n"
              "exit 0\nconsole as before\n");
}

}  // namespace

namespace {

// Alt-C writes the whole document to a file as Windows text: UTF-8, each line ended CR LF.
TEST_F(WindowsConsoleE2E, ACopyToAFileIsUtf8WithCrLf) {
    fixture::writeLines((dir / "doc.txt").string(), {"first line", "second caf\xc3\xa9"});
    const std::string copy = (dir / "COPIES.EXE").string();
    bind(copy, {"--program", WindowsBuild + "/zelo.exe"});
    fixture::writeFile((dir / "expected.txt").string(), "");
    const std::string shown = runDriver(dir, copy,
                                        {"wait:Line     1:", "AltC", "wait:COPY <F>ile", "type:f",
                                         "wait:Enter file name to write to?", "type:COPY.TXT",
                                         "Enter", "wait:Console test", "Esc"});
    EXPECT_EQ(shown,
              "seen Line     1:\nseen COPY <F>ile\nseen Enter file name to write to?\n"
              "seen Console test\nexit 0\nconsole as before\n");
    EXPECT_EQ(fixture::readFile((dir / "COPY.TXT").string()),
              "first line\r\nsecond caf\xc3\xa9\r\n");
}

// The plain program shows a file it is named, whose name the code page cannot hold all of,
// titled by the file's own name (a path would not fit the title before its name begins).
TEST_F(WindowsConsoleE2E, ThePlainProgramShowsANamedFile) {
    const fs::path file = dir / "notes café Дмитрий.txt";
    fixture::writeLines(file.string(), {"first line", "second line"});
    fixture::writeFile((dir / "expected.txt").string(), "");
    std::string named = winePath(file);  // as Windows writes a path
    std::replace(named.begin(), named.end(), '/', '\\');
    const std::string shown =
        runDriver(dir, WindowsBuild + "/zelo.exe",
                  {"arg:" + named, "wait:second line", "wait:notes caf", "Esc"});
    EXPECT_EQ(shown, "seen second line\nseen notes caf\nexit 0\nconsole as before\n");
}

// The plain program shows its standard input, a file given as with <, and keeps that file
// from a copy that would write over it: the file stays as it was.
TEST_F(WindowsConsoleE2E, ThePlainProgramKeepsTheFileItReadsAsInputFromACopy) {
    fixture::writeLines((dir / "DOC.TXT").string(), {"first line", "second line"});
    const std::string before = fixture::readFile((dir / "DOC.TXT").string());
    fixture::writeFile((dir / "expected.txt").string(), "");
    const std::string shown = runDriver(
        dir, WindowsBuild + "/zelo.exe",
        {"stdin:" + winePath(dir / "DOC.TXT"), "wait:second line", "AltC", "wait:COPY <F>ile",
         "type:f", "wait:Enter file name to write to?", "type:DOC.TXT", "Enter",
         "wait:File already exists", "type:o", "wait:File already open", "Esc", "Esc"});
    EXPECT_EQ(shown,
              "seen second line\nseen COPY <F>ile\nseen Enter file name to write to?\n"
              "seen File already exists\nseen File already open\nexit 0\nconsole as before\n");
    EXPECT_EQ(fixture::readFile((dir / "DOC.TXT").string()), before);
}

// A copy whose output is no console writes its document's lines, as the Linux copy does, in
// UTF-8 but each ended CR LF.
TEST_F(WindowsConsoleE2E, ACopyWhoseOutputIsNoConsoleWritesItsLinesEndedCrLf) {
    fixture::writeLines((dir / "doc.txt").string(), {"first line", "second caf\xc3\xa9"});
    const std::string copy = (dir / "PIPED.EXE").string();
    bind(copy, {"--program", WindowsBuild + "/zelo.exe"});
    fixture::RunResult piped = fixture::runProgram(
        {"/usr/bin/env", "WINEPREFIX=" + WindowsBuild + "/wine-prefix", "WINEDEBUG=-all",
         "WINEDLLOVERRIDES=mscoree,mshtml=", "/usr/lib/wine/wine64", copy},
        dir.string());
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, "first line\r\nsecond caf\xc3\xa9\r\n");
}

}  // namespace

namespace {

// tunezelo binds the Windows image by its target; a copy named without an extension gets
// ".exe", and tunezelo says so.
TEST(WindowsBind, ACopyForWindowsIsNamedWithExe) {
    fs::path dir = fixture::testDirectory("zelo-windows-bind");
    fixture::writeLines((dir / "doc.txt").string(), {"one", "two"});
    fixture::RunResult bound =
        fixture::runProgram({fixture::TunezeloProgram, "bind", (dir / "doc.txt").string(), "-o",
                             (dir / "READER").string(), "--target", "windows-x86_64"});
    EXPECT_EQ(bound.exitCode, 0) << bound.err;
    EXPECT_NE(bound.err.find("named " + (dir / "READER").string() + ".exe"), std::string::npos)
        << bound.err;
    EXPECT_FALSE(fs::exists(dir / "READER"));
    fixture::RunResult shown =
        fixture::runProgram({fixture::TunezeloProgram, "show", (dir / "READER.exe").string()});
    EXPECT_NE(shown.out.find("target: windows-x86_64"), std::string::npos) << shown.out;
    fs::remove_all(dir);
}

}  // namespace
