// End-to-end: what the terminal side of the platform does for a user of a bound copy. A
// terminal without colours shows the bars in its own attributes; Alt keys arrive whether the
// terminal sends them as ESC and the key or as the eighth bit; Ctrl-Z under a job-control shell
// stops the copy with the terminal restored, and fg brings its screen back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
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
using fixture::trimmed;

const std::string Title = "Platform test";
const std::string Date = "07/15/93 10:00";

// The SGR parameters in the output that choose a colour (30-49, 90-107), as "CSI params m".
std::vector<std::string> colourCodesIn(const std::string& output) {
    std::vector<std::string> found;
    const std::regex sgr("\x1b\\[([0-9;]*)m");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), sgr);
         it != std::sregex_iterator(); ++it) {
        std::string parameters = (*it)[1];
        std::regex number("[0-9]+");
        for (auto n = std::sregex_iterator(parameters.begin(), parameters.end(), number);
             n != std::sregex_iterator(); ++n) {
            int value = std::stoi(n->str());
            if ((value >= 30 && value <= 49) || (value >= 90 && value <= 107)) {
                found.push_back(e2e::visible(it->str()));
                break;
            }
        }
    }
    return found;
}

class Platform : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fixture::testDirectory("zelo-platform");
        fixture::writeLines(dir / "doc.txt", fixture::numberedLines(60));
        copy = (dir / "PLATFORM").string();
        fixture::RunResult bound =
            fixture::bindCopy((dir / "doc.txt").string(), copy,
                              {"--name", "PLATFORM", "--title", Title, "--date", Date});
        ASSERT_EQ(bound.exitCode, 0) << bound.err;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The copy in the pseudo-terminal, its first screen complete (the status row comes last).
    std::unique_ptr<Term> start(const std::vector<std::string>& env) {
        auto t = std::make_unique<Term>(
            e2e::TermOptions{.program = copy, .env = env, .cwd = dir.string()});
        EXPECT_TRUE(t->waitFor([&] {
            return t->row(25).find("Line     1:   60") != std::string::npos;
        })) << t->screenText();
        return t;
    }

    // Every row of the screen, to compare with a screen drawn again.
    static std::vector<std::string> rowsOf(const Term& t) {
        std::vector<std::string> rows;
        for (int row = 1; row <= t.rows(); ++row) rows.push_back(t.row(row));
        return rows;
    }

    fs::path dir;
    std::string copy;
};

// On a vt100 (terminfo with rev and bold, no colours) the monochrome set is chosen, and its
// bars and a marked line are reverse video, the text plain or bright: no colour code is sent,
// which such a terminal would ignore.
TEST_F(Platform, ATerminalWithoutColoursShowsTheBarsInReverseVideo) {
    auto t = start({"TERM=vt100", "ZELO_MOUSE=off"});
    t->send(key::alt('m'));
    ASSERT_TRUE(t->waitFor([&] { return t->cell(2, 1).reverse; })) << t->screenText();
    EXPECT_TRUE(t->cell(1, 1).reverse) << "the help line";
    EXPECT_TRUE(t->cell(25, 40).reverse) << "the status line";
    EXPECT_FALSE(t->cell(3, 1).reverse) << "a line not marked";
    EXPECT_TRUE(t->cell(3, 1).bold) << "the monochrome set's bright text";
    t->send("q");
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
    EXPECT_EQ(colourCodesIn(t->output()), std::vector<std::string>{});
}

// Whether the row is in the colour set's mark colours (bright white on grey).
bool marked(const Term& t, int row) { return t.cell(row, 1).bg == 7; }

// xterm as it comes sends Alt-M as U+00ED and Alt-B as U+00E2. The copy asks for Alt as ESC
// and the key (mode 1036, its state asked for first) once it reads keys, and puts the mode
// back on the way out; this terminal does not confirm the mode, so such characters are Alt
// keys in the viewer.
TEST_F(Platform, EighthBitAltKeysMarkWhereTheTerminalDoesNotConfirmEscape) {
    auto t = start({"TERM=xterm", "ZELO_MOUSE=off"});
    const std::string& out = t->output();
    ASSERT_TRUE(t->waitFor([&] { return out.find("\x1b[?1036h") != std::string::npos; }))
        << e2e::visible(out);
    EXPECT_LT(out.find("\x1b[?1036$p"), out.find("\x1b[?1036h")) << e2e::visible(out);
    t->send("\xc3\xad");  // U+00ED, Alt-M
    ASSERT_TRUE(t->waitFor([&] { return marked(*t, 2); })) << t->screenText();
    t->send("\xc3\xa2");  // U+00E2, Alt-B
    ASSERT_TRUE(t->waitFor([&] { return marked(*t, 24); })) << t->screenText();
    const size_t beforeEnd = t->mark();
    t->send("q");
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
    EXPECT_NE(t->outputSince(beforeEnd).find("\x1b[?1036l"), std::string::npos);
    EXPECT_EQ(e2e::decModesLeftChanged(t->output()), "");
}

// A copy that ends without reading a key neither asks the terminal nor sets the mode: a late
// answer would land in the shell's input, and the user's own setting stays as it was.
TEST_F(Platform, TheUsageTextLeavesAltAsTheTerminalHadIt) {
    Term t({.program = copy, .args = {"/?"}, .env = {"TERM=xterm"}, .cwd = dir.string()});
    EXPECT_EQ(t.waitExit().describe(), "exit 0");
    EXPECT_EQ(t.output().find("1036"), std::string::npos) << e2e::visible(t.output());
}

// A terminal that answers that it knows mode 1036 (here reset before the copy set it) sends Alt
// as ESC and the key: U+00ED is then a typed character, no command, and rings the bell.
TEST_F(Platform, WhereTheTerminalConfirmsEscapeAnAccentedLetterIsNoCommand) {
    auto t = start({"TERM=xterm", "ZELO_MOUSE=off"});
    t->send("\x1b[?1036;2$y");  // DECRPM: known, reset
    t->send("\xc3\xad");
    ASSERT_TRUE(t->waitFor([&] { return t->bellCount() == 1; })) << t->screenText();
    EXPECT_FALSE(marked(*t, 2)) << t->screenText();
    t->send(key::alt('m'));
    ASSERT_TRUE(t->waitFor([&] { return marked(*t, 2); })) << t->screenText();
    const size_t beforeEnd = t->mark();
    t->send("q");
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
    EXPECT_NE(t->outputSince(beforeEnd).find("\x1b[?1036l"), std::string::npos)
        << "the mode back as it was";
}

// The harness's own child leads an orphaned process group, where the kernel drops a stop: an
// interactive shell with job control runs the copy as its job here, as a user's shell does.
// Ctrl-Z stops the whole job with the terminal in the modes the shell had and every mode the
// copy set put back; fg brings the same screen again, a marked line and the status line as
// they were.
TEST_F(Platform, CtrlZStopsTheCopyAsAJobAndFgBringsItsScreenBack) {
    Term t({.program = "/bin/sh",
            .args = {"-i"},
            .env = {"TERM=xterm", "PS1=READY> ", "ENV"},
            .cwd = dir.string()});
    ASSERT_TRUE(t.waitFor("READY>")) << t.screenText();
    // The job is a shell that waits for the copy, as man does: it must stop with it.
    t.send("sh -c '\"$0\" && echo The copy ended' " + copy + "\r");
    ASSERT_TRUE(t.waitFor("Line     1:   60")) << t.screenText();
    t.send(std::string(key::down) + key::alt('m'));
    ASSERT_TRUE(t.waitFor([&] {
        return t.row(25).find("Line     2:   60") != std::string::npos && t.cell(2, 1).bg == 7;
    })) << t.screenText();
    const std::vector<std::string> before = rowsOf(t);
    const size_t beforeStop = t.mark();
    t.send(key::ctrl('z'));
    // The copy's screen cleared the shell's first prompt away: this one comes after the stop.
    ASSERT_TRUE(t.waitFor("Stopped") && t.waitFor("READY>")) << t.screenText();
    EXPECT_EQ(e2e::termiosDifference(t.termiosBefore(), t.termiosNow()), "");
    EXPECT_EQ(e2e::decModesLeftChanged(t.output()), "");
    EXPECT_EQ(t.mouseMode(), 0);
    EXPECT_NE(t.outputSince(beforeStop).find("\x1b[?1036l"), std::string::npos);
    const size_t beforeFg = t.mark();
    t.send("fg\r");
    ASSERT_TRUE(t.waitFor([&] { return rowsOf(t) == before; })) << t.screenText();
    EXPECT_NE(t.outputSince(beforeFg).find("\x1b[?1036h"), std::string::npos);
    EXPECT_EQ(t.cell(2, 1).bg, 7) << "the marked line in the mark colours";
    t.send(key::down);
    ASSERT_TRUE(t.waitFor("Line     3:   60")) << "keys are read again\n" << t.screenText();
    t.send("q");
    ASSERT_TRUE(t.waitFor("The copy ended") && t.waitFor("READY>")) << t.screenText();
    t.send("exit\r");
    EXPECT_EQ(t.waitExit().describe(), "exit 0");
}

// Where SIGTSTP is ignored there is no job control to stop into: Ctrl-Z rings the bell and
// the copy goes on.
TEST_F(Platform, CtrlZRingsTheBellWithoutJobControl) {
    Term t({.program = "/bin/sh",
            .args = {"-c", "trap '' TSTP; exec \"$0\"", copy},
            .env = {"TERM=xterm", "ZELO_MOUSE=off"},
            .cwd = dir.string()});
    ASSERT_TRUE(t.waitFor("Line     1:   60")) << t.screenText();
    const std::vector<std::string> before = rowsOf(t);
    t.send(key::ctrl('z'));
    ASSERT_TRUE(t.waitFor([&] { return t.bellCount() == 1; })) << t.screenText();
    EXPECT_EQ(rowsOf(t), before);
    t.send(key::down);
    ASSERT_TRUE(t.waitFor("Line     2:   60")) << t.screenText();
    t.send("q");
    EXPECT_EQ(t.waitExit().describe(), "exit 0");
}

// A copy started in the background is stopped by the kernel as it takes the terminal; a kill
// followed by SIGCONT (as bash's kill and timeout send them) must end it there, not leave it
// stopped for good.
TEST_F(Platform, ACopyStartedInTheBackgroundEndsWhenKilled) {
    Term t({.program = "/bin/sh",
            .args = {"-i"},
            .env = {"TERM=xterm", "PS1=READY> ", "ENV"},
            .cwd = dir.string()});
    ASSERT_TRUE(t.waitFor("READY>")) << t.screenText();
    t.send(
        copy +
        " & sleep 1; jobs -l > before.txt; kill %1; kill -CONT %1; sleep 1; jobs -l > after.txt; "
        "echo ALL'-'LISTED\r");
    ASSERT_TRUE(t.waitFor("ALL-LISTED")) << t.screenText();
    ASSERT_TRUE(t.waitFor([&] { return fs::exists(dir / "after.txt"); }));
    const std::string before = fixture::readFile((dir / "before.txt").string());
    const std::string after = fixture::readFile((dir / "after.txt").string());
    EXPECT_NE(before.find("Stopped"), std::string::npos) << before;
    EXPECT_EQ(after.find("Stopped"), std::string::npos) << after;
    t.send("exit\r");
    EXPECT_EQ(t.waitExit().describe(), "exit 0");
}

}  // namespace
