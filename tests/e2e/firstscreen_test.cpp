// End-to-end: real bound copies in a pseudo-terminal, read back through a terminal emulator.
// The first screen cell for cell (help line with and without a mouse, document rows, status
// line, colours), the smaller terminal, the start line, the monochrome set, the logo, the usage
// text and the exit codes, the end with Esc, and a copy whose standard output is no terminal or
// one that cannot address the cursor.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../fixtures/cells.h"
#include "../fixtures/golden.h"
#include "../fixtures/run_program.h"
#include "../fixtures/temp_dir.h"
#include "term.h"

namespace {

namespace fs = std::filesystem;
using e2e::Term;
using fixture::Colours;
using fixture::expectRowColours;
using fixture::RunResult;
using fixture::runWithoutTerminal;
using fixture::trimmed;

constexpr Colours TextColours = {15, 0};
constexpr Colours BarColours = {15, 4};
constexpr Colours MonoBarColours = {0, 7};

const std::string MouseHelp =
    "== [F1=Help] [Esc] [Alt-M] [Alt-B] [Alt-D] [PgUp] [PgDn] [Find] [F3]  "
    "\u2190 \u2192 \u2191 \u2193 ==";
const std::string PlainHelp =
    "== Press F1 for Help, Esc to Quit ==============================================";

std::vector<std::string> documentLines() {
    std::vector<std::string> lines;
    for (int k = 1; k <= 40; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "Line %02d of the first screen", k);
        lines.push_back(line);
    }
    lines[2] = std::string(100, 'W');  // wider than the screen: cut at column 80
    return lines;
}

class FirstScreen : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fixture::testDirectory("zelo-firstscreen");
        fixture::writeLines(dir / "doc.txt", documentLines());
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string bind(const std::string& name, const std::vector<std::string>& extra = {}) {
        std::string copy = (dir / name).string();
        std::vector<std::string> options = {
            "--name", name, "--title", "First screen test", "--date", "07/15/93 10:00"};
        options.insert(options.end(), extra.begin(), extra.end());
        RunResult bound = fixture::bindCopy(dir / "doc.txt", copy, options);
        EXPECT_EQ(bound.exitCode, 0) << bound.err;
        return copy;
    }

    std::unique_ptr<Term> start(const std::string& copy, const std::vector<std::string>& args = {},
                                const std::vector<std::string>& env = {"TERM=xterm"},
                                int rows = 25) {
        auto t = std::make_unique<Term>(e2e::TermOptions{.program = copy,
                                                         .args = args,
                                                         .env = env,
                                                         .rows = rows,
                                                         .cols = 80,
                                                         .cwd = dir.string()});
        return t;
    }

    // The rows of the first screen of documentLines() from `top` on, and its status line.
    static std::vector<std::string> firstScreen(const std::string& help, int top) {
        std::vector<std::string> rows = {help};
        std::vector<std::string> lines = documentLines();
        for (int k = top; k < top + 23; ++k) {
            rows.push_back(k <= 40 ? lines[k - 1].substr(0, 80) : "");
        }
        char status[96];
        std::snprintf(
            status, sizeof status,
            "==First screen test             07/15/93 10:00 Line %5d:   40 Col    1: 100===", top);
        rows.push_back(status);
        return rows;
    }

    fs::path dir;
};

// The rows are waited for before they are compared: a row checked while the program is still
// writing it would fail a sound program on a busy machine.
void expectRows(Term& t, const std::vector<std::string>& rows, int firstRow = 1) {
    auto shown = [&] {
        for (size_t i = 0; i < rows.size(); ++i)
            if (trimmed(t.row(firstRow + static_cast<int>(i))) != trimmed(rows[i])) return false;
        return true;
    };
    if (t.waitFor(shown)) return;
    for (size_t i = 0; i < rows.size(); ++i) {
        int row = firstRow + static_cast<int>(i);
        EXPECT_EQ(trimmed(t.row(row)), trimmed(rows[i])) << "row " << row << "\n" << t.screenText();
    }
}

void expectViewerColours(const Term& t, Colours bar) {
    expectRowColours(t, 1, bar);
    for (int row = 2; row <= 24; ++row) expectRowColours(t, row, TextColours);
    expectRowColours(t, 25, bar);
}

TEST_F(FirstScreen, WithAMouseTheHelpLineHasButtons) {
    auto t = start(bind("MANUAL"));
    ASSERT_TRUE(t->waitFor("Line     1:")) << t->screenText();
    t->settle();
    expectRows(*t, firstScreen(MouseHelp, 1));
    expectViewerColours(*t, BarColours);
    EXPECT_EQ(t->mouseMode(), 3) << "any-motion mouse reporting";
    t->send(e2e::key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(FirstScreen, WithoutAMouseTheHelpLineIsPlain) {
    auto t = start(bind("MANUAL"), {}, {"TERM=xterm", "ZELO_MOUSE=off"});
    ASSERT_TRUE(t->waitFor("Line     1:")) << t->screenText();
    t->settle();
    expectRows(*t, firstScreen(PlainHelp, 1));
    expectViewerColours(*t, BarColours);
    EXPECT_EQ(t->mouseMode(), 0);
    t->send(e2e::key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// Esc leaves the last screen standing, the status row an empty bar, the cursor on row 24 and
// the terminal in the modes it had before.
TEST_F(FirstScreen, EscBlanksTheStatusRowAndKeepsTheScreen) {
    auto t = start(bind("MANUAL"));
    ASSERT_TRUE(t->waitFor("Line     1:")) << t->screenText();
    t->settle();
    t->send(e2e::key::esc);
    ASSERT_EQ(t->waitExit().describe(), "exit 0");
    std::vector<std::string> rows = firstScreen(MouseHelp, 1);
    rows.back() = "";
    expectRows(*t, rows);
    expectRowColours(*t, 25, BarColours);
    int row = 0, col = 0;
    t->cursor(row, col);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(e2e::termiosDifference(t->termiosBefore(), t->termiosNow()), "");
    EXPECT_EQ(e2e::decModesLeftChanged(t->output()), "");
}

TEST_F(FirstScreen, OnTwentyFourRowsTheStatusLineIsOnTheLastRow) {
    auto t = start(bind("MANUAL"), {}, {"TERM=xterm", "ZELO_MOUSE=off"}, 24);
    ASSERT_TRUE(t->waitFor("Line     1:")) << t->screenText();
    t->settle();
    std::vector<std::string> rows = firstScreen(PlainHelp, 1);
    rows.erase(rows.begin() + 23);  // model row 24 gives way to the status line
    expectRows(*t, rows);
    expectRowColours(*t, 24, BarColours);
    t->send(e2e::key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(FirstScreen, StartLineFromTheCommandLine) {
    struct Case {
        const char* word;
        int top;
    };
    const Case cases[] = {{"/25", 25}, {"-3", 3}, {"/99999", 40}};
    std::string copy = bind("MANUAL");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        auto t = start(copy, {c.word}, {"TERM=xterm", "ZELO_MOUSE=off"});
        ASSERT_TRUE(t->waitFor("First screen test")) << t->screenText();
        t->settle();
        expectRows(*t, firstScreen(PlainHelp, c.top));
        t->send(e2e::key::esc);
        EXPECT_EQ(t->waitExit().describe(), "exit 0");
    }
}

TEST_F(FirstScreen, MonoChoosesTheMonochromeSet) {
    auto t = start(bind("MANUAL"), {"/mono"}, {"TERM=xterm", "ZELO_MOUSE=off"});
    ASSERT_TRUE(t->waitFor("Line     1:")) << t->screenText();
    t->settle();
    expectRows(*t, firstScreen(PlainHelp, 1));
    expectViewerColours(*t, MonoBarColours);
    t->send(e2e::key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// A user who asked for no colour (NO_COLOR set, not empty) and a terminal without colours
// (terminfo gives none, as for a VT100) start with the monochrome set; a colour word on the
// command line, or NO_COLOR left empty, keeps the colours.
TEST_F(FirstScreen, NoColourAndColourlessTerminalsStartMonochrome) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        Colours bar;
    };
    const std::string copy = bind("MANUAL");
    // clang-format off
    const Case cases[] = {
        {"NO_COLOR", {}, {"TERM=xterm", "NO_COLOR=1"}, MonoBarColours},
        {"NO_COLOR and /COLOR", {"/color"}, {"TERM=xterm", "NO_COLOR=1"}, BarColours},
        {"NO_COLOR and -mono -- twice", {"--mono"}, {"TERM=xterm", "NO_COLOR=yes"}, BarColours},
        {"NO_COLOR empty", {}, {"TERM=xterm", "NO_COLOR="}, BarColours},
        {"a VT100", {}, {"TERM=vt100"}, MonoBarColours},
        {"a VT100 and /-MONO", {"/-mono"}, {"TERM=vt100"}, BarColours},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env = c.env;
        env.push_back("ZELO_MOUSE=off");
        auto t = start(copy, c.args, env);
        ASSERT_TRUE(t->waitFor("Line     1:")) << t->screenText();
        t->settle();
        expectRows(*t, firstScreen(PlainHelp, 1));
        // A terminal without colours shows either set's bars in reverse video, the colour
        // set's bright white on blue bright as well.
        if (c.env.front() == "TERM=vt100") {
            EXPECT_TRUE(t->cell(1, 1).reverse && t->cell(25, 1).reverse);
            EXPECT_EQ(t->cell(1, 1).bold, c.bar == BarColours);
        } else {
            expectViewerColours(*t, c.bar);
        }
        t->send(e2e::key::esc);
        EXPECT_EQ(t->waitExit().describe(), "exit 0");
    }
}

TEST_F(FirstScreen, UsageTextEndsWithCodeZero) {
    auto t = start(bind("MANUAL"), {"/?"});
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
    std::vector<std::string> usage = fixture::goldenRows("usage_short.txt", "MANUAL");
    expectRows(*t, {usage.begin(), usage.begin() + 5});
    expectRows(*t, {"Once you're in the program, press F1 to see a list of key options."}, 18);
    EXPECT_EQ(trimmed(t->row(25)), "") << "the viewer drew nothing";
    EXPECT_EQ(e2e::termiosDifference(t->termiosBefore(), t->termiosNow()), "");
    EXPECT_EQ(e2e::decModesLeftChanged(t->output()), "");
}

TEST_F(FirstScreen, SecondFileNameEndsWithCodeOne) {
    auto t = start(bind("MANUAL"), {"A.TXT", "B.TXT"});
    EXPECT_EQ(t->waitExit().describe(), "exit 1");
    expectRows(*t, {"Unexpected parameter \"B.TXT\"",
                    fixture::goldenRows("usage_short.txt", "MANUAL")[0]});
    EXPECT_EQ(e2e::termiosDifference(t->termiosBefore(), t->termiosNow()), "");
}

TEST_F(FirstScreen, DamagedCopyEndsWithCode255BeforeAnythingIsDrawn) {
    std::string copy = bind("MANUAL");
    fs::resize_file(copy, fs::file_size(copy) - 300);
    auto t = start(copy);
    ASSERT_TRUE(t->waitFor("Press any key")) << t->screenText();
    EXPECT_NE(t->screenText().find("Damaged document"), std::string::npos) << t->screenText();
    // The report drops keys that come right after it, so the key is given until it is taken.
    e2e::ExitStatus status;
    for (int attempt = 0; attempt < 10 && !status.ended; ++attempt) {
        t->send("x");
        status = t->waitExit(500);
    }
    EXPECT_EQ(status.describe(), "exit 255");
    EXPECT_EQ(t->screenText().find("First screen test"), std::string::npos) << t->screenText();
    EXPECT_EQ(e2e::termiosDifference(t->termiosBefore(), t->termiosNow()), "");
}

// A copy with a logo loads its glyphs on a terminal of 50 rows (the VGA of the DOS days): the
// logo's code shows the glyph drawn for it, in the document and in the credit line of the
// information screen, until the end of the run puts the plain glyph back. On 25 rows no glyph
// is loaded and the credit line holds no logo.
TEST_F(FirstScreen, LogoGlyphsLoadOnFiftyRowsAndLeaveAtTheEnd) {
    std::ofstream(dir / "solid.txt") << [] {
        std::string picture;
        for (int row = 0; row < 16; ++row) picture += "########\n";
        return picture;
    }();
    RunResult logo =
        fixture::runProgram({fixture::TunezeloProgram, "logo", (dir / "solid.txt").string(), "-o",
                             (dir / "solid.add").string(), "--codes", "224"});
    ASSERT_EQ(logo.exitCode, 0) << logo.err;
    std::ofstream(dir / "doc.txt") << "alpha \u03b1 here\n";
    std::string copy = bind("MANUAL", {"--logo", (dir / "solid.add").string()});
    const std::string credit = "Text viewer written by Dorrow, ";

    auto tall = start(copy, {}, {"TERM=xterm", "ZELO_MOUSE=off"}, 50);
    ASSERT_TRUE(tall->waitFor("Line     1:")) << tall->screenText();
    tall->settle();
    EXPECT_EQ(trimmed(tall->row(2)), "alpha \u2588 here") << "the solid glyph of code 224";
    tall->send(e2e::key::F(1));
    ASSERT_TRUE(tall->waitFor("Press a key to return to document")) << tall->screenText();
    tall->settle();
    EXPECT_EQ(trimmed(tall->row(1)), credit + " \u2588  Quillon Software.");
    tall->send("x");
    ASSERT_TRUE(tall->waitFor("Line     1:")) << tall->screenText();
    tall->send(e2e::key::esc);
    ASSERT_EQ(tall->waitExit().describe(), "exit 0");
    EXPECT_EQ(trimmed(tall->row(2)), "alpha \u03b1 here") << "the plain glyph is back";

    auto plain = start(copy, {}, {"TERM=xterm", "ZELO_MOUSE=off"}, 25);
    ASSERT_TRUE(plain->waitFor("Line     1:")) << plain->screenText();
    plain->settle();
    EXPECT_EQ(trimmed(plain->row(2)), "alpha \u03b1 here");
    plain->send(e2e::key::F(1));
    ASSERT_TRUE(plain->waitFor("Press a key to return to document")) << plain->screenText();
    plain->settle();
    EXPECT_EQ(trimmed(plain->row(1)), credit + " Quillon Software.");
    plain->send("x");
    ASSERT_TRUE(plain->waitFor("Line     1:")) << plain->screenText();
    plain->send(e2e::key::esc);
    EXPECT_EQ(plain->waitExit().describe(), "exit 0");
}

// With standard output in a pipe the copy writes its document, and what start-up writes
// through the cursor, as plain lines.
TEST_F(FirstScreen, WithoutATerminalTheDocumentIsWrittenOut) {
    std::string lines;
    for (const std::string& line : documentLines()) lines += line + "\n";

    RunResult plain = runWithoutTerminal({bind("MANUAL")});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, lines);

    RunResult banner = runWithoutTerminal({bind("ZELO")});
    EXPECT_EQ(banner.exitCode, 0) << banner.err;
    EXPECT_EQ(banner.out,
              "ZELO file viewer               Last revised 07/15/93    Reading file...\n" + lines);
}

// A terminal that cannot address the cursor gets the document as plain lines, as a pipe does,
// and not one code it could not show: TERM=dumb, or a description without cursor addressing.
// Without TERM the common ANSI sequences still show the screen.
TEST_F(FirstScreen, OnATerminalWithoutCursorAddressingTheDocumentIsWrittenOut) {
    const fs::path terminfo = dir / "terminfo";
    fixture::writeFile((dir / "nocup.src").string(),
                       "nocup|a terminal without cursor addressing,\n"
                       "\tam, cols#80, lines#25, bel=^G, cr=\\r, cuu1=\\E[A, clear=\\E[H\\E[J,\n");
    RunResult compiled = fixture::runProgram(
        {"/usr/bin/tic", "-o", terminfo.string(), (dir / "nocup.src").string()});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
    const std::string copy = bind("MANUAL");
    std::string lines;  // with the line ends the terminal's output processing makes of LF
    for (const std::string& line : documentLines()) lines += line + "\r\n";

    for (const std::vector<std::string>& env :
         {std::vector<std::string>{"TERM=dumb"}, {"TERM=nocup", "TERMINFO=" + terminfo.string()}}) {
        SCOPED_TRACE(env[0]);
        auto t = start(copy, {}, env);
        EXPECT_EQ(t->waitExit().describe(), "exit 0") << "the copy waited for a key\n"
                                                      << t->screenText();
        EXPECT_EQ(e2e::visible(t->output()), e2e::visible(lines));
        EXPECT_EQ(e2e::termiosDifference(t->termiosBefore(), t->termiosNow()), "");
    }

    auto ansi = start(copy, {}, {"TERM"});
    EXPECT_TRUE(ansi->waitFor("Line     1:")) << ansi->screenText();
    expectRows(*ansi, firstScreen(PlainHelp, 1));
    ansi->send(e2e::key::esc);
    EXPECT_EQ(ansi->waitExit().describe(), "exit 0");
}

TEST_F(FirstScreen, WithoutATerminalTheUsageTextIsWrittenOut) {
    RunResult usage = runWithoutTerminal({bind("MANUAL"), "/?"});
    EXPECT_EQ(usage.exitCode, 0);
    EXPECT_EQ(usage.out.substr(0, usage.out.find('\n')),
              fixture::goldenLines("usage_short.txt", "MANUAL")[0]);
    // Word for word, the blanks at the ends of the lines included.
    EXPECT_EQ(usage.out, fixture::goldenText("usage_short.txt", "MANUAL"));

    // Default options without "." select the long form of the usage text.
    RunResult longForm =
        runWithoutTerminal({bind("OTHER", {"--options", "/-MONO /PLPT1: /DOS"}), "HELP"});
    EXPECT_EQ(longForm.exitCode, 0);
    EXPECT_NE(longForm.out.find("\n" + fixture::goldenLines("usage_long.txt")[1] + "\n"),
              std::string::npos)
        << longForm.out;

    RunResult refused = runWithoutTerminal({bind("MANUAL"), "A.TXT", "B.TXT"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out.substr(0, refused.out.find('\n')), "Unexpected parameter \"B.TXT\"");
}

}  // namespace
