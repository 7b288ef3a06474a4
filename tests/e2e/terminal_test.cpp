// End-to-end tests of the terminal side of the platform: the term_driver program in a
// pseudo-terminal, read back through a terminal emulator. Keys as terminals send them,
// colours, glyphs, geometry, the mouse, output economy, idle CPU, and the terminal's modes
// after every way out. The first tests pin down the harness itself on plain programs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../fixtures/cells.h"
#include "../fixtures/run_program.h"
#include "../fixtures/temp_dir.h"
#include "../fixtures/text_lines.h"
#include "term.h"

namespace {

using e2e::Term;
namespace key = e2e::key;

const std::string DriverPath = ZELO_BINARY_DIR "/tests/term_driver";

// ---- The harness on plain programs ---------------------------------------------------------

TEST(Harness, KeepsIndexedColoursAndBlink) {
    Term t({.program = "/usr/bin/printf",
            .args = {"\\033[31;44mA\\033[0m\\033[91mB\\033[5;38;5;200mC\\033[0;30;40mD\\033[0mE"}});
    ASSERT_EQ(t.waitExit().describe(), "exit 0");
    struct Expected {
        int fg, bg;
        bool blink;
    };
    const Expected cells[] = {
        {1, 4, false}, {9, -1, false}, {200, -1, true}, {0, 0, false}, {-1, -1, false}};
    for (int col = 1; col <= 5; ++col) {
        e2e::CellInfo c = t.cell(1, col);
        EXPECT_EQ(c.text, std::string(1, static_cast<char>('A' + col - 1)));
        EXPECT_EQ(c.fg, cells[col - 1].fg) << "column " << col;
        EXPECT_EQ(c.bg, cells[col - 1].bg) << "column " << col;
        EXPECT_EQ(c.blink, cells[col - 1].blink) << "column " << col;
    }
}

TEST(Harness, AnswersQueriesAndReportsTheMouseOnlyWhenAskedTo) {
    // The shell asks for the cursor position, turns on any-motion SGR mouse reporting and
    // prints, as octal, the answer and what one click produced.
    Term t({.program = "/bin/sh",
            .args = {"-c",
                     "stty raw -echo; printf '\\033[6n'; a=$(head -c 6 | od -An -c); "
                     "printf '\\033[?1003h\\033[?1006hREADY'; m=$(head -c 28 | od -An -c); "
                     "printf '\\033[?1003l\\033[?1006l'; stty sane; echo; echo $a; echo $m"}});
    EXPECT_FALSE(t.click(3, 3)) << "the terminal reports no mouse before the program asks";
    ASSERT_TRUE(t.waitFor("READY")) << t.screenText();
    EXPECT_EQ(t.mouseMode(), 3);
    EXPECT_TRUE(t.click(5, 7));
    ASSERT_EQ(t.waitExit().describe(), "exit 0");
    EXPECT_NE(t.screenText().find("033 [ 1 ; 1 R"), std::string::npos) << t.screenText();
    EXPECT_NE(t.screenText().find("033 [ < 3 5 ; 7 ; 5 M 033 [ < 0 ; 7 ; 5 M 033 [ < 0 ; 7 ; 5 m"),
              std::string::npos)
        << t.screenText();
    EXPECT_EQ(t.mouseMode(), 0);
    EXPECT_EQ(e2e::decModesLeftChanged(t.output()), "");
}

// Neither side may block the other: while a long input waits to be taken, the harness keeps
// reading what the program writes, so a program that writes first and reads after finishes.
TEST(Harness, KeepsReadingWhileItSends) {
    Term t({.program = "/bin/sh",
            .args = {"-c",
                     "stty raw -echo; echo READY; head -c 300000 /dev/zero | tr '\\0' x; "
                     "head -c 300000 >/dev/null; printf '\\033[H\\033[2JDONE'; sleep 1"}});
    // The flood of x right behind READY may scroll it off the screen within one read, so the
    // output itself is watched.
    ASSERT_TRUE(t.waitFor([&] { return t.output().find("READY") != std::string::npos; }))
        << t.screenText();
    t.send(std::string(300000, 'k'));
    EXPECT_TRUE(t.waitFor("DONE")) << t.screenText();
    EXPECT_EQ(t.waitExit().describe(), "exit 0");
}

TEST(Harness, SeesResizeSignalsAndTerminalModes) {
    Term t({.program = "/bin/sh",
            .args = {"-c",
                     "stty raw -echo; trap 'stty size; exit 3' WINCH; echo GO; "
                     "while :; do sleep 0.05; done"}});
    ASSERT_TRUE(t.waitFor("GO")) << t.screenText();
    t.resize(30, 100);
    e2e::ExitStatus status = t.waitExit();
    EXPECT_EQ(status.describe(), "exit 3");
    EXPECT_NE(t.screenText().find("30 100"), std::string::npos) << t.screenText();
    EXPECT_NE(e2e::termiosDifference(t.termiosBefore(), t.termiosNow()), "")
        << "the program left raw mode behind and the harness must see it";

    Term sleeper({.program = "/bin/sleep", .args = {"30"}});
    sleeper.signal(SIGTERM);
    EXPECT_EQ(sleeper.waitExit().describe(), "signal 15");
    EXPECT_EQ(e2e::termiosDifference(sleeper.termiosBefore(), sleeper.termiosNow()), "");
}

TEST(Harness, JudgesTheModesAProgramLeavesBehind) {
    struct Case {
        std::string output, changed;
    };
    // clang-format off
    const Case cases[] = {
        {"", ""},
        {"\x1b[?1003h\x1b[?1006hx\x1b[?1003l\x1b[?1006l", ""},
        {"\x1b[?1003;1006h", "?1003h ?1006h"},
        {"\x1b[?25l", "?25l"},
        {"\x1b[?25l\x1b[?1h\x1b[?25h", "?1h"},
        {"\x1b[?7l\x1b[?1049h\x1b[?1049l", "?7l"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(e2e::decModesLeftChanged(c.output), c.changed) << e2e::visible(c.output);
}

// ---- The driver ----------------------------------------------------------------------------

struct Start {
    std::vector<std::string> args;
    std::string ready;  // text on the screen once the driver is up
    int rows = 25;
    int cols = 80;
    std::vector<std::string> env = {};
};

class Terminal : public ::testing::Test {
protected:
    std::unique_ptr<Term> term;

    void start(const Start& s) {
        ASSERT_EQ(access(DriverPath.c_str(), X_OK), 0)
            << DriverPath << " is missing: build term_driver";
        term = std::make_unique<Term>(e2e::TermOptions{
            .program = DriverPath, .args = s.args, .env = s.env, .rows = s.rows, .cols = s.cols});
        ASSERT_TRUE(term->waitFor(s.ready)) << "the driver did not show " << s.ready << " ("
                                            << term->waitExit(0).describe() << ")\n"
                                            << term->screenText();
        ASSERT_TRUE(term->settle()) << "the driver keeps writing while it waits";
    }

    std::string rowText(int row) const { return fixture::trimmed(term->row(row)); }

    bool rowIs(int row, const std::string& text) const { return rowText(row) == text; }

    // Quits the driver and checks that it left the terminal as it found it.
    void expectRestoredAfter(const e2e::ExitStatus& status, const std::string& expected) {
        EXPECT_EQ(status.describe(), expected);
        EXPECT_EQ(e2e::termiosDifference(term->termiosBefore(), term->termiosNow()), "");
        EXPECT_EQ(e2e::decModesLeftChanged(term->output()), "")
            << "output tail: "
            << e2e::visible(term->output().substr(
                   term->output().size() > 200 ? term->output().size() - 200 : 0));
        EXPECT_EQ(e2e::scrollRegionLeftSet(term->output(), term->rows()), "") << e2e::visible(
            term->output().substr(term->output().size() > 300 ? term->output().size() - 300 : 0));
        EXPECT_EQ(term->mouseMode(), 0);
        EXPECT_TRUE(term->cursorVisible());
        EXPECT_FALSE(term->altScreen());
        e2e::CellInfo pen = term->pen();
        EXPECT_TRUE(pen.fg == -1 && pen.bg == -1 && !pen.blink)
            << "the next shell prompt would be drawn in colour " << pen.fg << " on " << pen.bg;
    }
};

// ---- Keys ----------------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<int> codes;  // the KeyCodes GETKEY must give, in order; none: swallowed
};

std::vector<KeyCase> keyCases() {
    std::vector<KeyCase> cases = {
        {"F1 xterm", "\x1bOP", {-59}},
        {"F2 xterm", "\x1bOQ", {-60}},
        {"F3 xterm", "\x1bOR", {-61}},
        {"F4 xterm", "\x1bOS", {-62}},
        {"F5", "\x1b[15~", {-63}},
        {"F6", "\x1b[17~", {-64}},
        {"F7", "\x1b[18~", {-65}},
        {"F8", "\x1b[19~", {-66}},
        {"F9", "\x1b[20~", {-67}},
        {"F10", "\x1b[21~", {-68}},
        {"F1 VT220/rxvt", "\x1b[11~", {-59}},
        {"F4 VT220/rxvt", "\x1b[14~", {-62}},
        {"F1 Linux console", "\x1b[[A", {-59}},
        {"F5 Linux console", "\x1b[[E", {-63}},
        {"Home", "\x1b[H", {-71}},
        {"Home application mode", "\x1bOH", {-71}},
        {"Home VT220", "\x1b[1~", {-71}},
        {"Home rxvt", "\x1b[7~", {-71}},
        {"Up", "\x1b[A", {-72}},
        {"Up application mode", "\x1bOA", {-72}},
        {"PgUp", "\x1b[5~", {-73}},
        {"Left", "\x1b[D", {-75}},
        {"Right", "\x1b[C", {-77}},
        {"Right application mode", "\x1bOC", {-77}},
        {"End", "\x1b[F", {-79}},
        {"End application mode", "\x1bOF", {-79}},
        {"End VT220", "\x1b[4~", {-79}},
        {"End rxvt", "\x1b[8~", {-79}},
        {"Down", "\x1b[B", {-80}},
        {"PgDn", "\x1b[6~", {-81}},
        {"Ins", "\x1b[2~", {-82}},
        {"Del", "\x1b[3~", {-83}},
        {"Ctrl-Left xterm", "\x1b[1;5D", {-115}},
        {"Ctrl-Right xterm", "\x1b[1;5C", {-116}},
        {"Ctrl-Left rxvt", "\x1bOd", {-115}},
        {"Ctrl-Right rxvt", "\x1bOc", {-116}},
        {"Ctrl-PgUp xterm", "\x1b[5;5~", {-132}},
        {"Ctrl-PgDn xterm", "\x1b[6;5~", {-118}},
        {"Ctrl-PgUp rxvt", "\x1b[5^", {-132}},
        {"Ctrl-PgDn rxvt", "\x1b[6^", {-118}},
        {"Shift-Tab", "\x1b[Z", {-15}},
        {"Alt-M 8-bit meta", "\xed", {-50}},
        {"Alt-B 8-bit meta", "\xe2", {-48}},
        {"Alt-D 8-bit meta", "\xe4", {-32}},
        {"Backspace DEL", "\x7f", {8}},
        {"Backspace BS", "\x08", {8}},
        {"Enter", "\r", {13}},
        {"Tab", "\t", {9}},
        {"Ctrl-F", "\x06", {6}},
        {"Ctrl-P", "\x10", {16}},
        {"plain letter", "a", {97}},
        {"plain plus", "+", {43}},
        {"lone Esc", "\x1b", {27}},
        {"unknown CSI key", "\x1b[99~", {}},
        {"unknown CSI with parameters", "\x1b[12;34;56y", {}},
        {"unknown sequence then a letter", "\x1b[99~z", {122}},
        {"two keys in one read", "\x1b[A\x1b[B", {-72, -80}},
        {"F1 then a letter", "\x1bOPa", {-59, 97}},
    };
    // Alt and a letter, sent as ESC and the letter: the DOS scan code of the letter's key.
    const std::string letters = "qwertyuiopasdfghjklzxcvbnm";
    const int firstScan[] = {16, 30, 44};  // the three letter rows start at Q, A and Z
    const size_t rowEnds[] = {10, 19, 26};
    for (size_t i = 0, row = 0; i < letters.size(); ++i) {
        if (i == rowEnds[row]) ++row;
        int scan = firstScan[row] + static_cast<int>(i - (row == 0 ? 0 : rowEnds[row - 1]));
        cases.push_back({"Alt-letter", key::alt(letters[i]), {-scan}});
    }
    return cases;
}

class Keys : public Terminal {
protected:
    int count() const {
        std::string text = rowText(3);
        return text.rfind("COUNT ", 0) == 0 ? std::stoi(text.substr(6)) : 0;
    }
    std::string logTail(size_t entries) const {
        std::string text = rowText(4);
        size_t at = text.size();
        for (size_t i = 0; i < entries && at != std::string::npos && at > 0; ++i)
            at = text.rfind(' ', at - 1);
        return at == std::string::npos ? text : text.substr(at + 1);
    }
};

TEST_F(Keys, DecodesWhatTerminalsSendIntoKeyCodes) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"keys"}, .ready = "KEYS"}));
    for (const KeyCase& c : keyCases()) {
        SCOPED_TRACE(std::string(c.name) + " " + e2e::visible(c.bytes));
        int before = count();
        term->send(c.bytes);
        const int wanted = before + static_cast<int>(c.codes.size());
        if (c.codes.empty())
            term->settle();
        else
            term->waitFor([&] { return count() >= wanted; }, 2000);
        // A full stop after every case shows that nothing more came out of the bytes.
        term->send(".");
        ASSERT_TRUE(term->waitFor([&] { return count() > wanted && rowIs(2, "KEY 46"); }, 2000))
            << rowText(4);
        std::string expected;
        for (int code : c.codes) expected += std::to_string(code) + " ";
        EXPECT_EQ(logTail(c.codes.size() + 1), expected + "46") << rowText(4);
        EXPECT_EQ(count(), wanted + 1) << rowText(4);
    }
    term->send("q");
    expectRestoredAfter(term->waitExit(), "exit 0");
}

// Without terminfo for the terminal (or without TERM) the common sequences still apply.
TEST_F(Keys, WorkWithoutTheTerminalsDescription) {
    for (std::string env : {"TERM=no-such-terminal", "TERM"}) {
        SCOPED_TRACE(env);
        ASSERT_NO_FATAL_FAILURE(start({.args = {"keys"}, .ready = "KEYS", .env = {env}}));
        term->send(key::F(1));
        EXPECT_TRUE(term->waitFor([&] { return rowIs(2, "KEY -59"); })) << term->screenText();
        term->send(key::pgDn);
        EXPECT_TRUE(term->waitFor([&] { return rowIs(2, "KEY -81"); })) << term->screenText();
        term->send("q");
        expectRestoredAfter(term->waitExit(), "exit 0");
    }
}

// ---- Colours and glyphs --------------------------------------------------------------------

// CGA colour numbers in ANSI order: blue and red, cyan and brown swap places.
constexpr int AnsiOfCga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The CGA palette, and the entries of xterm's fixed 256-colour palette nearest it (#0000AF for
// #0000AA, #A8A8A8 for #AAAAAA, ...). The emulator's own table for those entries is not xterm's,
// so they are checked by number; direct colour by the RGB the emulator shows.
constexpr unsigned CgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr int NearestEntry[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                  240, 63, 83, 87, 203, 207, 227, 231};

enum class Shown { Ansi, Nearest, Exact };

// What the colours driver shows of every attribute: its digit, its colours as `shown`, its blink.
std::string attributesShownWrongly(const Term& t, Shown shown) {
    static const char digits[] = "0123456789ABCDEF";
    std::string wrong;
    for (int attr = 0; attr < 256; ++attr) {
        int row = ((attr >> 4) & 7) + 1, col = (attr & 15) + 1 + ((attr & 0x80) ? 16 : 0);
        e2e::CellInfo c = t.cell(row, col);
        int fg = attr & 15, bg = (attr >> 4) & 7;
        bool blink = attr & 0x80;
        bool right = c.text == std::string(1, digits[fg]) && c.blink == blink;
        if (shown == Shown::Ansi)
            right = right && c.fg == AnsiOfCga[fg & 7] + (fg & 8) && c.bg == AnsiOfCga[bg];
        if (shown == Shown::Nearest)
            right = right && c.fg == NearestEntry[fg] && c.bg == NearestEntry[bg];
        if (shown == Shown::Exact)
            right = right && c.fg == -2 && c.fgRgb == CgaRgb[fg] && c.bgRgb == CgaRgb[bg];
        if (right) continue;
        char line[200];
        std::snprintf(line, sizeof line,
                      "attr %02X: got %s fg %d (%06X) bg %d (%06X) blink %d bold %d reverse %d\n",
                      attr, c.text.c_str(), c.fg, c.fgRgb, c.bg, c.bgRgb, c.blink, c.bold,
                      c.reverse);
        wrong += line;
    }
    return wrong;
}

// Sixteen colours keep the terminal's own palette; 256 colours and direct colour show the CGA
// palette, the nearest fixed entries or exactly; ZELO_PALETTE=terminal keeps the terminal's.
TEST_F(Terminal, EveryAttributeLandsOnItsColours) {
    struct Case {
        std::vector<std::string> env;
        Shown shown;
    };
    // clang-format off
    const Case cases[] = {
        {{"TERM=xterm"}, Shown::Ansi},
        {{"TERM=xterm-256color"}, Shown::Nearest},
        {{"TERM=xterm-256color", "COLORTERM=truecolor"}, Shown::Exact},
        {{"TERM=xterm", "COLORTERM=24bit"}, Shown::Exact},
        {{"TERM=xterm-256color", "ZELO_PALETTE=terminal"}, Shown::Ansi},
        {{"TERM=xterm-256color", "COLORTERM=truecolor", "ZELO_PALETTE=terminal"}, Shown::Ansi},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& setting : c.env) name += setting + " ";
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(start({.args = {"colours"}, .ready = "F", .env = c.env}));
        EXPECT_EQ(attributesShownWrongly(*term, c.shown), "");
        term->send("q");
        expectRestoredAfter(term->waitExit(), "exit 0");
    }
}

// The CP437 glyphs, 16 to a line; code 0 is shown as a blank.
// clang-format off
const char* const Cp437[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼", " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno", "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", "áíóúñÑªº¿⌐¬½¼¡«»", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "αßΓπΣσµτΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"};

// The UTF-8 characters of a line of the table, one per glyph.
std::vector<std::string> glyphsOf(const std::string& line) {
    std::vector<std::string> glyphs;
    for (size_t i = 0; i < line.size();) {
        size_t length = 1;
        while (i + length < line.size() && (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80) ++length;
        glyphs.push_back(line.substr(i, length));
        i += length;
    }
    return glyphs;
}

TEST_F(Terminal, EveryCodeShowsItsCp437Glyph) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"glyphs"}, .ready = "ABC"}));
    std::string wrong;
    for (int code = 0; code < 256; ++code) {
        std::string expected = glyphsOf(Cp437[code / 16]).at(code % 16);
        std::string shown = term->cell(code / 32 + 1, code % 32 + 1).text;
        if (shown != expected)
            wrong += "code " + std::to_string(code) + ": expected " + expected + " got " + shown + "\n";
    }
    EXPECT_EQ(wrong, "");
    for (int row = 9; row <= 25; ++row) EXPECT_TRUE(rowIs(row, "")) << term->screenText();
    term->send("q");
    expectRestoredAfter(term->waitExit(), "exit 0");
}

// The quadrant characters by lit quadrants: 1 top left, 2 top right, 4 bottom left, 8 bottom right.
const char* const Quadrants[16] = {" ", "▘", "▝", "▀", "▖", "▌", "▞", "▛",
                                   "▗", "▚", "▐", "▜", "▄", "▙", "▟", "█"};

TEST_F(Terminal, LoadedGlyphsShowAsQuadrantsUntilTheRomFont) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"loadglyph"}, .ready = "LOADED"}));
    for (int mask = 0; mask < 16; ++mask)
        EXPECT_EQ(term->cell(1, mask + 1).text, Quadrants[mask]) << "glyph with quadrants " << mask;
    term->send("r");
    ASSERT_TRUE(term->waitFor("ROM")) << term->screenText();
    term->settle();
    for (int mask = 0; mask < 16; ++mask)
        EXPECT_EQ(term->cell(1, mask + 1).text, glyphsOf(Cp437[11]).at(mask)) << "code " << 176 + mask;
    term->send("q");
    expectRestoredAfter(term->waitExit(), "exit 0");
}

// ---- Geometry ------------------------------------------------------------------------------

// Row r of the driver's geometry model.
std::string modelRow(int row) {
    char label[12];
    std::snprintf(label, sizeof label, "%02d", row);
    std::string text = std::string(label) + "|";
    for (int col = 4; col <= 77; ++col) text += static_cast<char>('0' + col % 10);
    return text + "|" + label;
}

// What terminal row r must show of a model of modelRows rows: the model from the top-left
// corner, its last row on the terminal's last row when the terminal is shorter, cut on the
// right when it is narrower, blank outside the model.
std::string expectedRow(int row, int termRows, int termCols, int modelRows) {
    int modelIndex = row;
    if (termRows < modelRows && row == termRows) modelIndex = modelRows;
    std::string text = modelIndex <= modelRows ? modelRow(modelIndex) : "";
    text.resize(static_cast<size_t>(termCols), ' ');
    return text;
}

std::string screenDifference(const Term& t, int modelRows) {
    std::string wrong;
    for (int row = 1; row <= t.rows(); ++row) {
        std::string expected = expectedRow(row, t.rows(), t.cols(), modelRows);
        if (t.row(row) != expected) wrong += "row " + std::to_string(row) + ": expected [" + expected + "] got [" + t.row(row) + "]\n";
    }
    return wrong;
}

struct GeometryCase { int rows, cols, modelRows; };

// How a case reads in the test's name and after "GetParam() =" in the lists of tests.
std::string nameOf(const GeometryCase& g) {
    return std::to_string(g.cols) + "x" + std::to_string(g.rows) + "_model" + std::to_string(g.modelRows);
}
void PrintTo(const GeometryCase& g, std::ostream* out) {
    *out << "terminal " << g.cols << "x" << g.rows << ", model of " << g.modelRows << " rows";
}

class Geometry : public Terminal, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(Geometry, ShowsTheModelFromTheTopLeft) {
    const GeometryCase g = GetParam();
    std::vector<std::string> args = {"geometry"};
    if (g.modelRows == 50) args.push_back("50");
    ASSERT_NO_FATAL_FAILURE(start({.args = args, .ready = "|01", .rows = g.rows, .cols = g.cols}));
    EXPECT_EQ(screenDifference(*term, g.modelRows), "");
    term->send(key::esc);
    expectRestoredAfter(term->waitExit(), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Sizes, Geometry,
                         ::testing::Values(GeometryCase{24, 80, 25}, GeometryCase{25, 80, 25},
                                           GeometryCase{50, 80, 50}, GeometryCase{60, 100, 50}),
                         [](const auto& instance) { return nameOf(instance.param); });

struct ResizeCase { int rows, cols, modelRows, newRows, newCols; };

std::string nameOf(const ResizeCase& r) {
    return std::to_string(r.cols) + "x" + std::to_string(r.rows) + "_to_" + std::to_string(r.newCols) + "x" +
           std::to_string(r.newRows) + "_model" + std::to_string(r.modelRows);
}
void PrintTo(const ResizeCase& r, std::ostream* out) {
    *out << "terminal " << r.cols << "x" << r.rows << " resized to " << r.newCols << "x" << r.newRows
         << ", model of " << r.modelRows << " rows";
}

class Resize : public Terminal, public ::testing::WithParamInterface<ResizeCase> {};

// The emulator is wiped first, so only a full re-presentation can bring the model back.
TEST_P(Resize, PresentsTheWholeModelAgain) {
    const ResizeCase r = GetParam();
    std::vector<std::string> args = {"geometry"};
    if (r.modelRows == 50) args.push_back("50");
    ASSERT_NO_FATAL_FAILURE(start({.args = args, .ready = "|01", .rows = r.rows, .cols = r.cols}));
    term->wipe();
    term->resize(r.newRows, r.newCols);
    EXPECT_TRUE(term->waitFor([&] { return screenDifference(*term, r.modelRows).empty(); }))
        << screenDifference(*term, r.modelRows);
    term->send(key::esc);
    expectRestoredAfter(term->waitExit(), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resize,
                         ::testing::Values(ResizeCase{50, 80, 50, 24, 80}, ResizeCase{25, 80, 25, 60, 100},
                                           ResizeCase{25, 80, 25, 25, 60}, ResizeCase{25, 80, 25, 24, 80}),
                         [](const auto& instance) { return nameOf(instance.param); });

// The running terminal's own capability strings place the model exactly; a padding delay in
// them ("$<5>" after vt100's cursor address) is timing for slow lines, never text to show.
TEST_F(Terminal, EachTerminalTypesOwnStringsShowTheModel) {
    for (const char* type : {"vt100", "vt220", "linux", "screen", "rxvt-unicode", "xterm-256color"}) {
        SCOPED_TRACE(type);
        ASSERT_NO_FATAL_FAILURE(
            start({.args = {"geometry"}, .ready = "|01", .env = {std::string("TERM=") + type}}));
        EXPECT_EQ(screenDifference(*term, 25), "");
        term->send(key::esc);
        expectRestoredAfter(term->waitExit(), "exit 0");
    }
}

// The scroll driver's screen for a top line, as its rows must read.
std::string scrollLine(int line) {
    return "L" + std::to_string(line) + " " + std::string(10 + line * 13 % 60, static_cast<char>('a' + line % 26));
}

std::string scrollScreenDifference(const Term& t, int top) {
    std::string wrong;
    for (int row = 1; row <= 25; ++row) {
        std::string expected = row == 1 ? "== scroll == j k n p g ==" : row == 25 ? "TOP " + std::to_string(top)
                                                                               : scrollLine(top + row - 2);
        expected.resize(80, ' ');
        if (t.row(row) != expected)
            wrong += "row " + std::to_string(row) + "\n  expected [" + expected + "]\n  got      [" + t.row(row) + "]\n";
    }
    return wrong;
}

std::string cursorAt(const Term& t) {
    int row = 0, col = 0;
    t.cursor(row, col);
    return std::to_string(row) + "," + std::to_string(col);
}

// Lines moving up and down by one and by a page, and a jump, on each terminal type's own
// strings: the screen is right after every key, and a line's move costs the line that comes in
// and some scrolling, however the terminal scrolls, where redrawing the screen would cost some
// 1500 bytes (a terminal without back-colour erase also writes the blank tail of the line).
TEST_F(Terminal, EachTerminalTypeScrollsTheRowsThatMoved) {
    struct Step { const char* key; int top; size_t most; };
    const Step steps[] = {{"j", 2, 200}, {"j", 3, 200}, {"k", 2, 200}, {"n", 22, 1800},
                          {"p", 2, 1800}, {"g", 500, 2100}, {"k", 499, 200}};
    for (const char* type : {"xterm-256color", "xterm", "vt100", "vt220", "linux", "screen", "rxvt-unicode"}) {
        SCOPED_TRACE(type);
        ASSERT_NO_FATAL_FAILURE(start({.args = {"scroll"}, .ready = "TOP 1", .env = {std::string("TERM=") + type}}));
        for (const Step& step : steps) {
            size_t mark = term->mark();
            term->send(step.key);
            // The cursor goes back to the status line's end last of all.
            auto done = [&] {
                int row = 0, col = 0;
                term->cursor(row, col);
                return row == 25 && col == 80 && scrollScreenDifference(*term, step.top).empty();
            };
            // A wrong screen ends the test: every later step starts from it and would wait out
            // its own timeout.
            ASSERT_TRUE(term->waitFor(done)) << "after " << step.key << ", the cursor at " << cursorAt(*term) << ":\n"
                                             << scrollScreenDifference(*term, step.top);
            EXPECT_LE(term->outputSince(mark).size(), step.most)
                << step.key << " wrote " << e2e::visible(term->outputSince(mark));
        }
        term->send("q");
        expectRestoredAfter(term->waitExit(), "exit 0");
    }
}

TEST_F(Terminal, AdapterTestsFollowTheTerminalsRows) {
    struct Case { int rows; std::string answer; };
    const Case cases[] = {{24, "EGA 0 VGA 0"}, {43, "EGA -1 VGA 0"}, {50, "EGA -1 VGA -1"}, {60, "EGA -1 VGA -1"}};
    ASSERT_NO_FATAL_FAILURE(start({.args = {"adapter"}, .ready = "EGA", .rows = 25}));
    EXPECT_TRUE(rowIs(1, "EGA 0 VGA 0")) << rowText(1);
    for (const Case& c : cases) {
        term->resize(c.rows, 80);
        EXPECT_TRUE(term->waitFor([&] { return rowIs(1, c.answer); })) << c.rows << " rows: " << rowText(1);
    }
    term->send("q");
    expectRestoredAfter(term->waitExit(), "exit 0");
}

// ---- Mouse ---------------------------------------------------------------------------------

TEST_F(Terminal, MouseReportsCellsPressesAndMotion) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"mouse"}, .ready = "BUTTONS"}));
    ASSERT_TRUE(rowIs(1, "BUTTONS 2")) << term->screenText();
    EXPECT_EQ(term->mouseMode(), 3) << "any-motion tracking";
    ASSERT_TRUE(term->click(10, 30)) << "the terminal sent no report: reporting is off";
    EXPECT_TRUE(term->waitFor([&] { return rowIs(2, "ROW 10 COL 30") && rowIs(3, "LEFT 1 RIGHT 0"); }))
        << term->screenText();
    ASSERT_TRUE(term->click(5, 60, 3));
    EXPECT_TRUE(term->waitFor([&] { return rowIs(2, "ROW 5 COL 60") && rowIs(3, "LEFT 1 RIGHT 1"); }))
        << term->screenText();
    ASSERT_TRUE(term->mouseMove(20, 70));
    EXPECT_TRUE(term->waitFor([&] { return rowIs(2, "ROW 20 COL 70"); })) << term->screenText();
    EXPECT_TRUE(rowIs(3, "LEFT 1 RIGHT 1")) << "motion is no press: " << rowText(3);
    term->send("q");
    expectRestoredAfter(term->waitExit(), "exit 0");
}

// On a terminal one row short of the model, its last row shows the model's last row: a click
// there is a click on the model's row 25.
TEST_F(Terminal, MouseMapsBackThroughTheShortTerminal) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"mouse"}, .ready = "BUTTONS", .rows = 24}));
    ASSERT_TRUE(term->click(24, 5));
    EXPECT_TRUE(term->waitFor([&] { return rowIs(2, "ROW 25 COL 5") && rowIs(3, "LEFT 1 RIGHT 0"); }))
        << term->screenText();
    ASSERT_TRUE(term->click(23, 80));
    EXPECT_TRUE(term->waitFor([&] { return rowIs(2, "ROW 23 COL 80") && rowIs(3, "LEFT 2 RIGHT 0"); }))
        << term->screenText();
    term->send(key::esc);
    expectRestoredAfter(term->waitExit(), "exit 0");
}

TEST_F(Terminal, NoMouseWhenSwitchedOff) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"mouse"}, .ready = "BUTTONS", .env = {"ZELO_MOUSE=off"}}));
    EXPECT_TRUE(rowIs(1, "BUTTONS 0")) << term->screenText();
    EXPECT_EQ(term->mouseMode(), 0);
    EXPECT_FALSE(term->click(10, 30)) << "mouse reporting was switched on";
    term->send("q");
    expectRestoredAfter(term->waitExit(), "exit 0");
}

// ---- Output economy and idle CPU -----------------------------------------------------------

TEST_F(Terminal, WritesOnlyWhatChanged) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"cell"}, .ready = "CELL"}));
    const char* const keys[] = {"a", "a", "b"};
    const size_t limits[] = {20, 0, 20};   // the second "a" changes nothing
    for (int i = 0; i < 3; ++i) {
        size_t mark = term->mark();
        term->send(keys[i]);
        ASSERT_TRUE(term->waitFor([&] { return term->cell(12, 40).text == keys[i]; })) << term->screenText();
        ASSERT_TRUE(term->settle()) << "output keeps coming";
        std::string written = term->outputSince(mark);
        EXPECT_LE(written.size(), limits[i]) << "key " << i + 1 << " \"" << keys[i] << "\" wrote "
                                             << e2e::visible(written);
    }
    EXPECT_TRUE(rowIs(1, "CELL")) << term->screenText();
    term->send("q");
    expectRestoredAfter(term->waitExit(), "exit 0");
}

TEST_F(Terminal, IdleUsesNoMeasurableCpu) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"idle"}, .ready = "IDLE"}));
    double cpuBefore = term->cpuSeconds();
    auto wallBefore = std::chrono::steady_clock::now();
    size_t mark = term->mark();
    term->settle(5000, 5000);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    double share = (term->cpuSeconds() - cpuBefore) / wall;
    std::cout << "idle CPU of the driver waiting for a key: " << share * 100 << " % of one core over "
              << wall << " s\n";
    RecordProperty("idle_cpu_percent", std::to_string(share * 100));
    EXPECT_LT(share, 0.05);
    EXPECT_EQ(e2e::visible(term->outputSince(mark)), "") << "an idle wait writes nothing";
    term->send("x");
    expectRestoredAfter(term->waitExit(), "exit 0");
}

// ---- Restoration ---------------------------------------------------------------------------

TEST_F(Terminal, RestoresTheTerminalAfterANormalEnd) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"mouse"}, .ready = "BUTTONS"}));
    EXPECT_NE(e2e::termiosDifference(term->termiosBefore(), term->termiosNow()), "") << "raw mode while running";
    EXPECT_FALSE(term->altScreen()) << "the main screen is used";
    term->send("q");
    expectRestoredAfter(term->waitExit(), "exit 0");
    EXPECT_TRUE(rowIs(1, "BUTTONS 2")) << "the last screen stays visible\n" << term->screenText();
}

// The signals that end a program by default, several of them with a core dump: none is
// written here (the limit is inherited by the programs the tests start).
class EndingSignal : public Terminal {
protected:
    void SetUp() override {
        getrlimit(RLIMIT_CORE, &savedCoreLimit);
        const rlimit noCore = {0, savedCoreLimit.rlim_max};
        setrlimit(RLIMIT_CORE, &noCore);
    }
    void TearDown() override { setrlimit(RLIMIT_CORE, &savedCoreLimit); }

    static std::string killedBy(int sig) { return "signal " + std::to_string(sig); }

    rlimit savedCoreLimit {};
};
// clang-format on

class Signals : public EndingSignal, public ::testing::WithParamInterface<int> {};

// The terminal is put back first, then the signal's own action ends the program, so that the
// parent sees it killed by that signal.
TEST_P(Signals, RestoreTheTerminalAndEndByThatSignal) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"mouse"}, .ready = "BUTTONS"}));
    ASSERT_EQ(term->mouseMode(), 3);
    term->signal(GetParam());
    e2e::ExitStatus status = term->waitExit();
    ASSERT_TRUE(status.ended) << "signal " << GetParam() << " did not end the program";
    expectRestoredAfter(status, killedBy(GetParam()));
    EXPECT_TRUE(rowIs(1, "BUTTONS 2")) << "the screen content stays\n" << term->screenText();
    int row = 0, col = 0;
    term->cursor(row, col);
    EXPECT_EQ(std::to_string(row) + "," + std::to_string(col), "24,1")
        << "the shell's next line starts where a normal end leaves the cursor";
}

INSTANTIATE_TEST_SUITE_P(WaysOut, Signals,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                           SIGRTMIN + 1),
                         [](const auto& instance) {
                             const char* name = sigabbrev_np(instance.param);
                             return name != nullptr ? std::string(name)
                                                    : "RT" + std::to_string(instance.param);
                         });

// A file-size limit must be a write error, never the end of the program: SIGXFSZ is ignored.
// So is a signal the program was started with ignored.
TEST_F(EndingSignal, IgnoredSignalsLeaveTheProgramRunning) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"cell"}, .ready = "CELL"}));
    term->signal(SIGXFSZ);
    term->send("a");
    ASSERT_TRUE(term->waitFor([&] { return term->cell(12, 40).text == "a"; }))
        << term->screenText();
    term->send("q");
    expectRestoredAfter(term->waitExit(), "exit 0");

    term = std::make_unique<Term>(e2e::TermOptions{
        .program = "/bin/sh", .args = {"-c", "trap '' USR1; exec " + DriverPath + " cell"}});
    ASSERT_TRUE(term->waitFor("CELL")) << term->screenText();
    term->signal(SIGUSR1);
    term->send("b");
    ASSERT_TRUE(term->waitFor([&] { return term->cell(12, 40).text == "b"; }))
        << term->screenText();
    term->send("q");
    expectRestoredAfter(term->waitExit(), "exit 0");
}

// A bound copy in its viewer, with the mouse reporting on.
TEST_F(EndingSignal, ARunningCopyRestoresTheTerminalAndEndsByTheSignal) {
    const std::filesystem::path dir = fixture::testDirectory("zelo-signals");
    fixture::writeLines(dir / "doc.txt", fixture::numberedLines(40));
    const std::string copy = (dir / "SIGNALS").string();
    fixture::RunResult bound = fixture::bindCopy(dir / "doc.txt", copy);
    ASSERT_EQ(bound.exitCode, 0) << bound.err;
    for (int sig : {SIGUSR1, SIGPIPE}) {
        SCOPED_TRACE(sigabbrev_np(sig));
        term = std::make_unique<Term>(
            e2e::TermOptions{.program = copy, .env = {"TERM=xterm"}, .cwd = dir.string()});
        ASSERT_TRUE(term->waitFor("Line     1:")) << term->screenText();
        ASSERT_EQ(term->mouseMode(), 3);
        term->signal(sig);
        expectRestoredAfter(term->waitExit(), killedBy(sig));
        EXPECT_EQ(fixture::trimmed(term->row(2)), "line 1") << "the screen content stays";
    }
    std::filesystem::remove_all(dir);
}

// A crash never comes back to the wait that acts on signals: the terminal is put back at
// once, and the crash still ends the program as it would have.
TEST_F(Terminal, RestoresTheTerminalAfterACrash) {
    struct Case {
        const char* how;
        const char* status;
    };
    for (const Case& c : {Case{"segv", "signal 11"}, Case{"throw", "signal 6"}}) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(start({.args = {"crash", c.how}, .ready = "CRASH"}));
        ASSERT_EQ(term->mouseMode(), 3);
        term->send("x");
        expectRestoredAfter(term->waitExit(), c.status);
        EXPECT_TRUE(rowIs(1, "CRASH")) << "the screen content stays\n" << term->screenText();
    }
}

TEST_F(Terminal, RestoresTheTerminalAfterAFatalError) {
    ASSERT_NO_FATAL_FAILURE(start({.args = {"fatal"}, .ready = "Device fault"}));
    ASSERT_TRUE(term->running()) << "the report waits for a key when someone is there";
    EXPECT_EQ(term->mouseMode(), 0) << "a click during the wait would only send bytes";
    // Keys typed just before the report may be dropped, so the key is repeated until it ends.
    e2e::ExitStatus status;
    for (int i = 0; i < 10 && !status.ended; ++i) {
        term->send("x");
        status = term->waitExit(500);
    }
    expectRestoredAfter(status, "exit 255");
    EXPECT_NE(term->screenText().find("FATAL"), std::string::npos) << term->screenText();
}

// A terminal one or several rows shorter than the model leaves out the rows the report would
// use from a low cursor; the report moves up so that ZELO never waits for a key unseen.
TEST_F(Terminal, FatalReportStaysInSightOnAShortTerminal) {
    struct Case {
        int rows;
        const char* cursorRow;
    };
    const Case cases[] = {{24, "24"}, {24, "25"}, {20, "22"}, {25, "24"}};
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(
            start({.args = {"fatal", c.cursorRow}, .ready = "Device fault", .rows = c.rows}));
        const std::string shown = term->screenText();
        EXPECT_NE(shown.find("Device fault"), std::string::npos) << c.rows << " rows:\n" << shown;
        EXPECT_NE(shown.find("Press any key to return to system"), std::string::npos)
            << c.rows << " rows, cursor on " << c.cursorRow << ":\n"
            << shown;
        e2e::ExitStatus status;
        for (int i = 0; i < 10 && !status.ended; ++i) {
            term->send("x");
            status = term->waitExit(500);
        }
        EXPECT_EQ(status.describe(), "exit 255");
    }
}

}  // namespace
