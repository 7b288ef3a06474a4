// End-to-end: the plain zelo where a pager stands. Standard input viewed with the keys of the
// terminal (a pipe, a manual page from man), a text of more than 16000 lines shown up to its
// 16000th with a note, input passed through unchanged into a pipe, the viewed file kept from
// copies whatever its name, and the plain program's answers to its command line.
#include <gtest/gtest.h>
#include <termios.h>

#include <filesystem>
#include <memory>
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

const char* const CutShortNote = "Showing the first 16000 lines; the rest was not read";

class PagerE2E : public ::testing::Test {
protected:
    void SetUp() override { dir = fixture::testDirectory("zelo-pager-e2e"); }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // `command` run by the shell in a pseudo-terminal, in the test's directory; $ZELO is the
    // plain program with ZELO.INI left unread (the build's path holds no blank).
    std::unique_ptr<Term> shell(const std::string& command) {
        return std::make_unique<Term>(e2e::TermOptions{
            .program = "/bin/sh",
            .args = {"-c", command},
            .env = {"TERM=xterm", "ZELO_MOUSE=off", "ZELO=" + fixture::ZeloProgram + " /-I"},
            .cwd = dir.string()});
    }
    std::unique_ptr<Term> zelo(const std::vector<std::string>& args) {
        return std::make_unique<Term>(e2e::TermOptions{.program = fixture::ZeloProgram,
                                                       .args = args,
                                                       .env = {"TERM=xterm", "ZELO_MOUSE=off"},
                                                       .cwd = dir.string()});
    }
    RunResult run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {fixture::ZeloProgram};
        argv.insert(argv.end(), args.begin(), args.end());
        return fixture::runProgram(argv, dir.string());
    }
    RunResult runShell(const std::string& command) {
        return fixture::runProgram(
            {"/bin/sh", "-c", "ZELO=\"" + fixture::ZeloProgram + " /-I\"; " + command},
            dir.string());
    }

    fs::path dir;
};

// ---- Standard input viewed

TEST_F(PagerE2E, PipedInputIsViewedWithTheKeysOfTheTerminal) {
    auto t = shell(
        "{ printf '\\033[1;31mred\\033[m text\\n'; seq 2 60 | sed 's/^/row /'; } | $ZELO; "
        "echo \"exit $?\"");
    ASSERT_TRUE(t->waitFor("Line     1:   60")) << t->screenText();
    EXPECT_EQ(fixture::trimmed(t->row(2)), "red text") << "the colours are dropped";
    EXPECT_EQ(fixture::trimmed(t->row(3)), "row 2");
    EXPECT_NE(t->row(25).find("==(standard input) "), std::string::npos) << t->row(25);
    t->send(key::pgDn);
    ASSERT_TRUE(t->waitFor("Line    21:   60")) << t->screenText();
    EXPECT_EQ(fixture::trimmed(t->row(2)), "row 21");
    t->send(key::esc);
    ASSERT_TRUE(t->waitFor("exit 0")) << t->screenText();
}

// A pipe that takes its time (or never ends) can be left with Ctrl-C while it is read: the
// terminal's signals are on then (and only then: raw mode otherwise), and the terminal is
// restored.
TEST_F(PagerE2E, CtrlCEndsTheReadingOfAPipeThatDoesNotEnd) {
    // The shell keeps going after the interrupt, so it can tell how ZELO ended.
    auto t = shell("trap 'echo interrupted' INT; sleep 30 | $ZELO; echo \"status $?\"");
    ASSERT_TRUE(t->waitFor([&] {
        tcflag_t local = t->termiosNow().c_lflag;
        return (local & ISIG) != 0 && (local & ICANON) == 0;
    })) << "raw mode with the signal keys, while the pipe is read";
    t->send("\x03");
    ASSERT_TRUE(t->waitFor("status 130")) << t->screenText();
    EXPECT_EQ(e2e::termiosDifference(t->termiosBefore(), t->termiosNow()), "");
}

TEST_F(PagerE2E, ManShowsItsPageInZeloAsPlainText) {
    fixture::writeFile(path("tpage.1"),
                       ".TH TPAGE 1\n.SH NAME\ntpage \\- a \\fBbold\\fR page\n"
                       ".SH DESCRIPTION\nSome \\fIitalic\\fR words.\n");
    auto t = shell("MANPAGER=\"$ZELO\" man -l tpage.1; echo \"exit $?\"");
    ASSERT_TRUE(t->waitFor("(standard input)")) << t->screenText();
    std::string screen = t->screenText();
    EXPECT_NE(screen.find("tpage - a bold page"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Some italic words."), std::string::npos) << screen;
    EXPECT_NE(screen.find("DESCRIPTION"), std::string::npos) << "the overstrike made plain\n"
                                                             << screen;
    t->send("q");
    ASSERT_TRUE(t->waitFor("exit 0")) << t->screenText();
}

// ---- Long input

TEST_F(PagerE2E, MoreThan16000LinesShowTheFirst16000AndSaySo) {
    fixture::writeLines(path("long.txt"), fixture::numberedLines(16001));
    const std::string commands[] = {"$ZELO long.txt", "seq 1 30000 | sed 's/^/line /' | $ZELO"};
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        auto t = shell(command + "; echo \"exit $?\"");
        ASSERT_TRUE(t->waitFor(CutShortNote)) << t->screenText();
        EXPECT_EQ(fixture::trimmed(t->row(2)), "line 1");
        // A key while the note stands is a command, not lost to it.
        t->send(key::end);
        ASSERT_TRUE(t->waitFor(":16000 Col")) << t->screenText();
        ASSERT_TRUE(t->waitFor([&] { return fixture::trimmed(t->row(22)) == "line 16000"; }))
            << t->screenText();
        EXPECT_EQ(t->screenText().find("line 16001"), std::string::npos) << t->screenText();
        EXPECT_EQ(t->screenText().find(CutShortNote), std::string::npos) << t->screenText();
        t->send(key::esc);
        ASSERT_TRUE(t->waitFor("exit 0")) << t->screenText();
    }
}

// ---- Memory

// The text alone is larger than the address space the limit leaves: however the file is read,
// memory runs out, and that is the file's refusal with the terminal restored, not an abort.
TEST_F(PagerE2E, MemoryRunningOutIsAOneLineRefusal) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit leaves";
#endif
    const std::string line(9999, 'x');
    std::string text;
    for (int k = 0; k < 4000; ++k) text += line + "\n";
    fixture::writeFile(path("big.txt"), text);
    auto t = shell("ulimit -v 30000; $ZELO big.txt; echo \"exit $?\"");
    ASSERT_TRUE(t->waitFor("exit 1")) << t->screenText();
    EXPECT_NE(t->screenText().find("zelo: not enough memory to view big.txt"), std::string::npos)
        << t->screenText();
    EXPECT_EQ(e2e::termiosDifference(t->termiosBefore(), t->termiosNow()), "");
    EXPECT_EQ(e2e::decModesLeftChanged(t->output()), "");
}

// ---- Output that is no terminal

TEST_F(PagerE2E, WithNoScreenEveryByteGoesOnWithNoLineLimit) {
    RunResult seq = fixture::runProgram({"/usr/bin/seq", "1", "20000"});
    ASSERT_EQ(seq.exitCode, 0);
    const std::string input = seq.out + "\x1b[31mred\x1b[m o\bover\r\n\xff";
    fixture::writeFile(path("in.txt"), input);
    for (const std::string& command :
         {std::string("cat in.txt | $ZELO | cat"), std::string("$ZELO in.txt | cat")}) {
        SCOPED_TRACE(command);
        RunResult piped = runShell(command);
        EXPECT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_EQ(piped.out.size(), input.size());
        EXPECT_TRUE(piped.out == input) << "the bytes differ";
    }
    // A terminal that cannot place the cursor shows no screen either: the file goes to it as
    // cat would send it (the terminal's line discipline adds a CR before each LF).
    fixture::writeFile(path("plain.txt"), "one\ntwo \xc3\xa9\n");
    auto t = std::make_unique<Term>(e2e::TermOptions{.program = fixture::ZeloProgram,
                                                     .args = {"/-I", "plain.txt"},
                                                     .env = {"TERM=dumb"},
                                                     .cwd = dir.string()});
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
    EXPECT_EQ(t->output(), "one\r\ntwo \xc3\xa9\r\n");
}

// ---- The viewed file kept from copies

TEST_F(PagerE2E, ACopyToTheViewedFileIsRefusedWhateverNameReachesIt) {
    const std::vector<std::string> lines = fixture::numberedLines(30);
    fixture::writeLines(path("notes.txt"), lines);
    const std::string original = fixture::readFile(path("notes.txt"));
    fs::create_symlink("notes.txt", dir / "link.txt");
    fs::create_hard_link(dir / "notes.txt", dir / "hard.txt");
    struct Case {
        std::string command;
        std::string target;
    };
    const Case cases[] = {
        {"$ZELO notes.txt", "notes.txt"},
        {"$ZELO notes.txt", "link.txt"},
        {"$ZELO link.txt", "hard.txt"},
        {"$ZELO < notes.txt", "notes.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " to " + c.target);
        auto t = shell(c.command + "; echo \"exit $?\"");
        ASSERT_TRUE(t->waitFor("Line     1:   30")) << t->screenText();
        t->send(key::alt('c'));
        ASSERT_TRUE(t->waitFor("COPY <F>ile")) << t->screenText();
        t->send("f");
        ASSERT_TRUE(t->waitFor("Enter file name to write to?")) << t->screenText();
        t->send(c.target);
        t->send(key::enter);
        ASSERT_TRUE(t->waitFor("File already exists")) << t->screenText();
        t->send("o");
        ASSERT_TRUE(t->waitFor("File already open")) << t->screenText();
        t->send(key::esc);  // ends the message
        ASSERT_TRUE(t->waitFor("Line     1:   30")) << t->screenText();
        t->send(key::esc);
        ASSERT_TRUE(t->waitFor("exit 0")) << t->screenText();
        EXPECT_EQ(fixture::readFile(path("notes.txt")), original);
        EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    }
}

// ---- The plain program's command line

TEST_F(PagerE2E, HelpIsTheUsageOnStandardOutput) {
    for (const char* word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        RunResult help = run({word});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.substr(0, help.out.find('\n')), "Usage: zelo [OPTION]... [FILE]");
        EXPECT_NE(help.out.find("  --version"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
    }
    // After "--" the word names a file.
    fixture::writeLines(path("--help"), {"a file called --help"});
    RunResult named = run({"--", "--help"});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, "a file called --help\n");
}

// The terminal as the input is no document: with no name a usage line, with "-" a refusal
// (in raw mode no end of it could be typed).
TEST_F(PagerE2E, WithNothingToShowItIsAUsageLineAndExitCodeOne) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"/mono"}, "Usage: zelo [OPTION]... [FILE]   (zelo --help tells more)"},
        {{"-"}, "zelo: standard input is the terminal; name a file or pipe the text in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        auto t = zelo(c.args);
        EXPECT_EQ(t->waitExit().describe(), "exit 1");
        EXPECT_NE(t->screenText().find(c.message), std::string::npos) << t->screenText();
        EXPECT_EQ(t->screenText().find("Line "), std::string::npos) << "the viewer drew nothing";
        EXPECT_EQ(e2e::termiosDifference(t->termiosBefore(), t->termiosNow()), "");
        EXPECT_EQ(e2e::decModesLeftChanged(t->output()), "");
    }
}

TEST_F(PagerE2E, NamesThatCannotBeReadAreOneLineWithTheirControlsShown) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{""}, "zelo: cannot read '': No such file or directory\n"},
        {{"--", ""}, "zelo: cannot read '': No such file or directory\n"},
        {{"\x1b]0;PWN\amissing\x9b"},
         "zelo: cannot read \\x1B]0;PWN\\x07missing\\x9B: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(e2e::visible(c.args.back()));
        RunResult refused = run(c.args);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err, c.message);
        EXPECT_EQ(refused.out, "");
    }
    fixture::writeLines(path("a"), {"a"});
    RunResult two = run({"a", "b\x1b"});
    EXPECT_EQ(two.exitCode, 1);
    EXPECT_EQ(two.out.substr(0, two.out.find('\n')), "Unexpected parameter \"b\\x1B\"");
}

}  // namespace
