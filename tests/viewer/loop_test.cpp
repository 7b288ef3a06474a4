// VIEWLOOP on small documents in temporary files, with the keys in the key queue: every
// movement and its limits, whether the screen is redrawn, marking, go to a line, the ruler and
// screen-size switches, the page eject, the DOS shell and its refusal; and the KeyCode rules
// for the keyboard and the help-line buttons.
#include "viewer/loop.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../fixtures/document_file.h"
#include "../fixtures/dos_keys.h"
#include "../fixtures/screen_rows.h"
#include "../fixtures/temp_drive.h"
#include "document/lines.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "shared/viewstate.h"
#include "viewer/draw.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;
using fixture::readFile;
using fixture::rowText;

using namespace fixture::dosKey;

// No document line of these tests has this text: they read "line k" or are a run of x. Row 2 is
// where the top line is drawn, so finding this text there after a run means that nothing was
// drawn.
const char* const Sentinel = "not redrawn";

// The typed answer of a go-to, key by key, and the Enter that accepts it.
std::vector<std::string> typed(const std::string& command, const std::string& answer) {
    // Each key is one entry in the queue, so an answer has to be split into its characters: "G"
    // with "50" gives the four entries G, 5, 0 and Enter.
    std::vector<std::string> keys = {command};
    for (char c : answer) keys.emplace_back(1, c);
    keys.push_back(Enter);
    return keys;
}

// The viewer keeps its state in globals, so the fixture puts them back to known values before each
// test, and the tests then change only what their case is about. Screen and terminal both start
// with 25 rows: the help line in row 1, 23 document lines in rows 2 to 24 and the status line in
// row 25.
class LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The line index outlives a test, so only the first test that finds it missing allocates
        // it; later ones use it again.
        if (lineIndex.entries == nullptr) allocateLineIndex();
        terminal.termRows = 25;
        SETROWS(25);
        viewState = ViewState{};
        viewState.helpLine =
            "== Press F1 for Help, Esc to Quit ==============================================";
        viewState.rulerPattern = buildRulerPattern();
        colorScheme = ColorScheme{};
        startupOptions = StartupOptions{};
        printerSettings = PrinterSettings{};
        statusTemplate =
            "==\\                           \\ \\            \\ Line #####:##### Col ####:####===";
        // Two backslashes with 78 blanks between them make a field 80 characters wide, the full
        // width of the screen.
        promptFormat = "\\" + std::string(78, ' ') + "\\";
        documentSource.title = "loop";
        documentSource.dateText = "07/15/93 10:00";
        mouse = MouseState{};
        screen.pendingKeys.clear();
        SETCOLOR(15, 0);
    }
    // TearDown runs before the fixture's members are destroyed, so FCLOSE still finds the
    // temporary drive in place.
    void TearDown() override { FCLOSE(); }

    // Line 1 is `widest` characters wide (when not 0), the others "line k", behind 100 bytes
    // of something else.
    void openDocument(int count, int widest = 0) {
        // The check on count keeps lines[0] from being touched when the document has no lines.
        // Such a document holds just the leading bytes and the final 0x1A, the DOS end-of-file
        // character.
        std::vector<std::string> lines = fixture::numberedLines(count);
        if (widest > 0 && count > 0) lines[0] = std::string(widest, 'x');
        fixture::openDocumentFile(dir, std::string(100, 'P'), fixture::crLfText(lines) + '\x1a');
    }

    // Runs the loop over the keys and an Esc; row 2 shows the sentinel unless the screen was
    // drawn again.
    void run(const std::vector<std::string>& keys) {
        // The sentinel is padded to 80 columns so that it covers whatever an earlier run left in
        // row 2. It has to be written before VIEWLOOP, and the beep count taken before it too,
        // because beepCount is a running total and beeps() reports the difference.
        FASTPUT(TAKELEFT(std::string(Sentinel) + std::string(80, ' '), 80), 2, 1, 0x07, 0, 1);
        beepsBefore = screen.beepCount;
        for (const std::string& key : keys) screen.pendingKeys.push_back(key);
        screen.pendingKeys.push_back(Esc);
        VIEWLOOP();
        // The loop must take every key up to the final Esc. Keys left over mean that one of them
        // ended the loop early; they are cleared so that they can't leak into the next run.
        EXPECT_TRUE(screen.pendingKeys.empty()) << "the loop left before its Esc";
        screen.pendingKeys.clear();
    }
    // The comparison works without the padding because rowText gives the row without its trailing
    // blanks.
    bool redrawn() { return rowText(2) != Sentinel; }
    int beeps() { return screen.beepCount - beepsBefore; }

    // The order of these two members matters: they are initialized as declared, and dir copies its
    // path from drive.
    fixture::TempDrive drive{"loop"};
    const fs::path dir = drive.root;
    int beepsBefore = 0;
};

TEST_F(LoopTest, MovesAndTheirLimits) {
    struct Case {
        const char* what;
        int lines, widest;
        int16_t top, left;
        std::vector<std::string> keys;
        int16_t wantTop, wantLeft;
        bool redraw;
    };
    // clang-format off
    const Case cases[] = {
        {"Up", 100, 0, 10, 1, {Up}, 9, 1, true},
        {"Up on line 1", 100, 0, 1, 1, {Up}, 1, 1, false},
        {"Down", 100, 0, 10, 1, {Down}, 11, 1, true},
        {"Down makes the last line the top line", 100, 0, 99, 1, {Down}, 100, 1, true},
        {"Down on the last line", 100, 0, 100, 1, {Down}, 100, 1, false},
        {"PgUp", 100, 0, 30, 1, {PgUp}, 10, 1, true},
        {"PgUp from a top line of at most 20", 100, 0, 20, 1, {PgUp}, 1, 1, true},
        {"PgUp on line 1 still redraws", 100, 0, 1, 1, {PgUp}, 1, 1, true},
        {"PgDn", 100, 0, 1, 1, {PgDn}, 21, 1, true},
        {"PgDn with 20 lines after the top", 100, 0, 80, 1, {PgDn}, 100, 1, true},
        {"PgDn with fewer than 20 lines after the top", 100, 0, 81, 1, {PgDn}, 81, 1, false},
        {"Space pages as PgDn", 100, 0, 80, 1, {" "}, 100, 1, true},
        {"Space stops where PgDn does", 100, 0, 81, 1, {" "}, 81, 1, false},
        {"b pages up as PgUp", 100, 0, 30, 1, {"b"}, 10, 1, true},
        {"b from a top line of at most 20", 100, 0, 20, 1, {"b"}, 1, 1, true},
        {"j moves down as Down", 100, 0, 10, 1, {"j"}, 11, 1, true},
        {"j on the last line", 100, 0, 100, 1, {"j"}, 100, 1, false},
        {"k moves up as Up", 100, 0, 10, 1, {"k"}, 9, 1, true},
        {"k on line 1", 100, 0, 1, 1, {"k"}, 1, 1, false},
        {"Home", 100, 0, 50, 7, {Home}, 1, 7, true},
        {"End on a long document", 100, 0, 5, 1, {End}, 80, 1, true},
        {"End on a document shorter than a screen", 10, 0, 5, 1, {End}, 1, 1, true},
        {"Right", 100, 130, 1, 1, {Right}, 1, 2, true},
        {"Right stops where the widest line ends in column 80", 100, 130, 1, 51, {Right}, 1, 51,
         false},
        {"Left", 100, 130, 1, 5, {Left}, 1, 4, true},
        {"Left in column 1", 100, 130, 1, 1, {Left}, 1, 1, false},
        {"Tab", 100, 130, 1, 1, {Tab}, 1, 9, true},
        {"Tab near the right limit", 100, 130, 1, 44, {Tab}, 1, 51, true},
        {"Shift-Tab", 100, 130, 1, 20, {ShiftTab}, 1, 12, true},
        {"Shift-Tab from column 8", 100, 130, 1, 8, {ShiftTab}, 1, 1, true},
        {"Ctrl-Right", 100, 130, 1, 1, {CtrlRight}, 1, 51, true},
        {"Ctrl-Left", 100, 130, 1, 30, {CtrlLeft}, 1, 1, true},
        {"lines of 80: Right stays", 100, 80, 1, 1, {Right}, 1, 1, false},
        {"lines of 80: Tab stays", 100, 80, 1, 1, {Tab}, 1, 1, true},
        {"lines of 80: Ctrl-Right stays", 100, 80, 1, 1, {CtrlRight}, 1, 1, true},
        {"a line of 81: one column to the right", 100, 81, 1, 1, {Right, Right, Tab}, 1, 2, true},
        {"Ctrl-PgDn and Ctrl-PgUp do nothing", 100, 130, 10, 5, {CtrlPgDn, CtrlPgUp}, 10, 5, false},
        // The left column is a 16-bit number: a wider line is shown from column 32767 at most.
        {"a line wider than the column number reaches", 2, 40000, 1, 1, {CtrlRight, Right, Tab}, 1,
         32767, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openDocument(c.lines, c.widest);
        // viewState is not reset between the cases, so each one sets both its top line and its
        // left column.
        viewState.topLine = c.top;
        viewState.leftColumn = c.left;
        run(c.keys);
        EXPECT_EQ(viewState.topLine, c.wantTop);
        EXPECT_EQ(viewState.leftColumn, c.wantLeft);
        EXPECT_EQ(redrawn(), c.redraw);
        // A key that has reached its limit stays silent, and so do Ctrl-PgDn and Ctrl-PgUp. The
        // bell is for keys without a command.
        EXPECT_EQ(beeps(), 0);
    }
}

// A terminal with fewer rows than the screen leaves out the document rows above the status
// line: a page is the rows it shows less the overlap of 3, so paging passes no line unseen,
// and End leaves the last line two rows above the last row shown.
TEST_F(LoopTest, PagesByTheDocumentRowsTheTerminalShows) {
    // The expected page is the terminal's rows less 5, for the help line, the status line and the
    // overlap of 3, but at least 1 and at most textRows. 20 rows give 15, 3 rows still give 1, 60
    // rows give 20, and 45 rows under a 50-row screen give 40. End puts the last line less one
    // page at the top: 100 - 15 = 85.
    struct Case {
        const char* what;
        int16_t terminalRows, textRows, top;
        std::string key;
        int16_t wantTop;
    };
    // clang-format off
    const Case cases[] = {
        {"80x20: PgDn moves 15", 20, 20, 1, PgDn, 16},
        {"80x20: PgDn with 15 lines after the top", 20, 20, 85, PgDn, 100},
        {"80x20: PgDn with fewer than 15 lines after the top", 20, 20, 86, PgDn, 86},
        {"80x20: PgUp moves 15", 20, 20, 40, PgUp, 25},
        {"80x20: PgUp from a top line of at most 15", 20, 20, 15, PgUp, 1},
        {"80x20: End", 20, 20, 1, End, 85},
        {"40x15: PgDn moves 10", 15, 20, 1, PgDn, 11},
        {"one row short: PgDn moves 19", 24, 20, 1, PgDn, 20},
        {"a terminal of 3 rows still pages, by 1", 3, 20, 1, PgDn, 2},
        {"a taller terminal: PgDn moves textRows", 60, 20, 1, PgDn, 21},
        {"50 rows on a terminal of 45: PgDn moves 40", 45, 45, 1, PgDn, 41},
        {"50 rows on a terminal of 45: End", 45, 45, 1, End, 60},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openDocument(100);
        terminal.termRows = c.terminalRows;
        viewState.textRows = c.textRows;
        // The screen has five rows more than textRows, 25 for 20 and 50 for 45, and the two have
        // to be set together.
        SETROWS(static_cast<int16_t>(c.textRows + 5));
        viewState.topLine = c.top;
        run({c.key});
        EXPECT_EQ(viewState.topLine, c.wantTop);
    }
}

TEST_F(LoopTest, RedrawShowsTheNewTopLine) {
    openDocument(100);
    run({PgDn, Down});
    EXPECT_EQ(rowText(2), "line 22");
    EXPECT_EQ(rowText(25).substr(47, 16), "Line    22:  100");
}

TEST_F(LoopTest, KeysWithoutACommandBeep) {
    openDocument(30);
    viewState.topLine = 5;
    run({"x", F2, Enter, NoGlyph, "B", "J", "K"});  // b, j and k in lower case only
    // Seven keys give seven beeps, so each is refused once and by itself.
    EXPECT_EQ(beeps(), 7);
    EXPECT_FALSE(redrawn());
    EXPECT_EQ(viewState.topLine, 5);
}

// q and Q leave as Esc does, at once: the key after them stays unread.
TEST_F(LoopTest, QLeavesAsEscDoes) {
    openDocument(30);
    for (const std::string& leave : {std::string("q"), std::string("Q"), Esc}) {
        SCOPED_TRACE(leave);
        screen.pendingKeys = {Down, leave, Down};
        VIEWLOOP();
        ASSERT_EQ(screen.pendingKeys.size(), 1u);
        EXPECT_EQ(viewState.topLine, 2);
        viewState.topLine = 1;
    }
    screen.pendingKeys.clear();
}

TEST_F(LoopTest, Marking) {
    struct Case {
        const char* what;
        int16_t top, markStart, markEnd;
        std::vector<std::string> keys;
        int16_t wantStart, wantEnd;
    };
    // clang-format off
    const Case cases[] = {
        {"Alt-M without a mark marks the top line", 10, 0, 0, {AltM}, 10, 10},
        {"Alt-B without a mark marks the bottom line only", 10, 0, 0, {AltB}, 32, 32},
        {"Alt-B near the end marks the last line", 90, 0, 0, {AltB}, 100, 100},
        {"top, then bottom on a later screen", 10, 0, 0, {AltM, PgDn, AltB}, 10, 52},
        {"Alt-B, then Alt-M beyond it swaps the ends", 10, 0, 0, {AltB, PgDn, PgDn, AltM}, 32, 50},
        {"Alt-M below the end swaps", 40, 10, 20, {AltM}, 20, 40},
        {"Alt-B above the start swaps", 1, 50, 60, {AltB}, 23, 50},
        {"Alt-U then Alt-B starts a new one-line mark", 10, 5, 8, {AltU, AltB}, 32, 32},
        {"Alt-U", 10, 5, 8, {AltU}, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openDocument(100);
        viewState.topLine = c.top;
        viewState.markStart = c.markStart;
        viewState.markEnd = c.markEnd;
        run(c.keys);
        EXPECT_EQ(viewState.markStart, c.wantStart);
        EXPECT_EQ(viewState.markEnd, c.wantEnd);
        EXPECT_TRUE(redrawn());
    }
}

// On a terminal shorter than the screen the bottom line is the last one it shows: 80x20 shows
// lines 1 to 18.
TEST_F(LoopTest, AltBMarksTheLastLineTheTerminalShows) {
    // The bottom line is the top line plus the terminal's rows less 3, never beyond what a 25-row
    // screen shows: 1 + 17 = 18 on 20 rows, 10 + 21 = 31 on 24, and 32 on 60. On 2 rows no
    // document line is visible and the top line itself is marked.
    struct Case {
        const char* what;
        int16_t terminalRows, top;
        int16_t want;
    };
    // clang-format off
    const Case cases[] = {
        {"80x20", 20, 1, 18},
        {"80x20 near the end", 20, 90, 100},
        {"one row short", 24, 10, 31},
        {"a taller terminal", 60, 10, 32},
        {"no document row shown: the top line", 2, 10, 10},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openDocument(100);
        terminal.termRows = c.terminalRows;
        viewState.topLine = c.top;
        // With no mark set, one Alt-B has to set both ends, so a mark left by the previous case
        // must go first.
        viewState.markStart = viewState.markEnd = 0;
        run({AltB});
        EXPECT_EQ(viewState.markStart, c.want);
        EXPECT_EQ(viewState.markEnd, c.want);
    }
}

TEST_F(LoopTest, GoToALine) {
    struct Case {
        std::string command, answer;
        int16_t wantTop;
    };
    // clang-format off
    const Case cases[] = {
        {"#", "50", 50},    {"G", "100", 100}, {"g", "7", 7},       {"G", "0", 40},
        {"G", "101", 40},   {"G", "-1", 40},   {"G", "abc", 40},    {"G", "2.5", 2},
        {"G", "3.5", 4},    {"G", "&H10", 16}, {"G", "99999", 40},  {"+", "", 40},
        {"+", "0", 40},     {"+", "10", 50},   {"+", "70", 100},    {"+", "32767", 100},
        {"+", "99999", 40}, {"-", "10", 30},   {"-", "50", 1},      {"-", "32767", 1},
        {"-", "-5", 45},    {"+", "-50", 40},  {"+", "  12 ", 52},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.command + "\" with \"" + c.answer + "\"");
        openDocument(100);
        viewState.topLine = 40;
        run(typed(c.command, c.answer));
        EXPECT_EQ(viewState.topLine, c.wantTop);
        // The screen is drawn again even when the answer is refused and the line stays the same.
        EXPECT_TRUE(redrawn());
        EXPECT_EQ(screen.colorAttr, 0x0F) << "the text colours are current again";
    }
}

TEST_F(LoopTest, EscInTheLineFieldMovesNothing) {
    openDocument(100);
    viewState.topLine = 40;
    // This Esc only closes the field and drops the 7; the one that run() adds then ends the loop.
    run({"G", "7", Esc});
    EXPECT_EQ(viewState.topLine, 40);
    EXPECT_TRUE(redrawn());
}

TEST_F(LoopTest, RulerToggles) {
    openDocument(10, 130);
    viewState.leftColumn = 91;
    run({AltR});
    EXPECT_EQ(viewState.rulerOn, 1);
    EXPECT_EQ(viewState.rulerBuiltFor, 91);
    // The ruler begins at the left column, 91, so the tenth character of row 1 stands for column
    // 100, and the mark "10." ends exactly there.
    EXPECT_EQ(rowText(1).substr(7, 3), "10.");
    run({AltR});
    EXPECT_EQ(viewState.rulerOn, 0);
    // Switching the ruler off gives row 1 back to the help line.
    EXPECT_EQ(TAKELEFT(rowText(1), 16), "== Press F1 for ");
}

TEST_F(LoopTest, ScreenSizeSwitch) {
    struct Case {
        int16_t terminalRows;
        int16_t wantTextRows, wantRows;
    };
    // The larger size is 50 rows if the terminal has them, else 43, and a terminal of 25 rows
    // keeps 25. A terminal of 49 therefore gets 43, and one of 60 gets no more than 50.
    const Case cases[] = {{50, 45, 50}, {60, 45, 50}, {49, 38, 43}, {43, 38, 43}, {25, 20, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE("a terminal of " + std::to_string(c.terminalRows) + " rows");
        openDocument(100);
        terminal.termRows = c.terminalRows;
        run({AltE});
        EXPECT_EQ(viewState.textRows, c.wantTextRows);
        EXPECT_EQ(screen.rows, c.wantRows);
        EXPECT_TRUE(redrawn());
        EXPECT_EQ(TAKELEFT(rowText(c.wantRows), 6), "==loop");
        EXPECT_EQ(rowText(c.wantRows - 1), "line " + std::to_string(c.wantTextRows + 3));

        // A second Alt-E returns to 25 rows from every size, which also gives the next case the
        // same starting point.
        run({AltE});
        EXPECT_EQ(viewState.textRows, 20);
        EXPECT_EQ(screen.rows, 25);
        EXPECT_EQ(TAKELEFT(rowText(25), 6), "==loop");
    }
    terminal.termRows = 25;
}

// A port that names a file holds the prints made to it; the form feed goes after them.
TEST_F(LoopTest, PageEjectAddsAFormFeedToAPortFile) {
    openDocument(10);
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // loop appends to it.
    std::ofstream(dir / "eject.txt") << "printed before";
    printerSettings.port = "C:\\EJECT.TXT";
    run({"\x06"});
    EXPECT_EQ(readFile(dir / "eject.txt"), "printed before\f\r\n");
    EXPECT_FALSE(redrawn());
    // Ctrl-P and Ctrl-F both eject a page. Each adds its own form feed and line end, so together
    // with the one before there are three.
    run({"\x10", "\x06"});
    EXPECT_EQ(readFile(dir / "eject.txt"), "printed before\f\r\n\f\r\n\f\r\n");

    fs::remove(dir / "eject.txt");
    run({"\x06"});
    EXPECT_EQ(readFile(dir / "eject.txt"), "\f\r\n") << "a missing port file is created";

    printerSettings.port = "NUL:";
    run({"\x10"});
    EXPECT_FALSE(redrawn());

    printerSettings.port = "";  // "/P" alone: refused with the bell, the program goes on
    run({"\x06"});
    EXPECT_EQ(beeps(), 1);
    EXPECT_FALSE(redrawn());
}

// The message stays until a key or a click (one made before ends it here); the loop then
// redraws, which puts the status row back.
TEST_F(LoopTest, APageEjectThatFailsShowsItsMessage) {
    openDocument(10);
    fs::create_directory(dir / "nolpr");
    fs::create_directory(dir / "sub");
    // PATH belongs to the whole process, so it is kept here and put back after the cases. They use
    // EXPECT and not ASSERT, since an ASSERT that fails would return before that.
    const std::string savedPath = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    // An empty directory as the whole PATH means that no program can be found by its bare name,
    // which makes the LPT1: case fail on any machine. The other case fails because its port names
    // a directory.
    setenv("PATH", (dir / "nolpr").c_str(), 1);
    struct Case {
        const char* port;
        const char* message;
    };
    for (Case c : {Case{"LPT1:", "Device unavailable"}, Case{"C:\\SUB", "Bad file name"}}) {
        SCOPED_TRACE(c.port);
        printerSettings.port = c.port;
        viewState.mouseButtons = 2;
        // The click is counted before the message appears and mouseButtons is set so that it is
        // read; without it the message would wait for a key that never comes.
        mouse.leftPresses = 1;
        int32_t beeps = screen.beepCount;
        // PAGEEJECT is called directly because the loop would redraw afterwards and wipe the
        // message from row 25 before it could be checked.
        EXPECT_FALSE(PAGEEJECT());
        EXPECT_EQ(rowText(25), c.message);
        EXPECT_EQ(SCRATTR(25, 1), colorScheme.barAttr);
        EXPECT_EQ(screen.colorAttr, 0x0F) << "the viewer's colours again";
        EXPECT_EQ(screen.beepCount, beeps + 1);
    }
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

// Puts a small script in the place of the command interpreter. Each start adds one line "ran" to a
// marker file, so the file tells whether the shell was started and how often.
class ShellTest : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        script = dir / "shell.sh";
        // The stream is closed when this statement ends. That matters, since Linux refuses to run
        // a file that is still open for writing.
        std::ofstream(script) << "#!/bin/sh\necho ran >> '" << (dir / "marker").string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        const char* saved = ::getenv("COMSPEC");
        // The value is copied at once, because the pointer from getenv may no longer hold it after
        // setenv.
        savedComspec = saved != nullptr ? saved : "";
        hadComspec = saved != nullptr;
        ::setenv("COMSPEC", script.c_str(), 1);
    }
    void TearDown() override {
        // hadComspec tells a variable that was not set from one that was set to nothing, so that
        // each is restored as it was.
        if (hadComspec)
            ::setenv("COMSPEC", savedComspec.c_str(), 1);
        else
            ::unsetenv("COMSPEC");
        LoopTest::TearDown();
    }
    fs::path script;
    std::string savedComspec;
    bool hadComspec = false;
};

TEST_F(ShellTest, RunsTheCommandInterpreterAndRedraws) {
    openDocument(10);
    // Alt-J and Alt-G both open the shell, hence two lines in the marker file.
    run({AltJ, AltG});
    EXPECT_EQ(readFile(dir / "marker"), "ran\nran\n");
    EXPECT_TRUE(redrawn());
    EXPECT_EQ(beeps(), 0);
}

TEST_F(ShellTest, RefusedWithoutDosAccess) {
    openDocument(10);
    startupOptions.dosAllowed = "N";
    run({AltJ, AltG});
    EXPECT_FALSE(fs::exists(dir / "marker"));
    // Each of the two keys is refused with its own beep, and as no shell has run there is nothing
    // to redraw.
    EXPECT_EQ(beeps(), 2);
    EXPECT_FALSE(redrawn());
}

TEST_F(LoopTest, DocumentWithoutLinesDoesNotMove) {
    openDocument(0);
    viewState.topLine = 0;
    // G and + must not open their line field here: the field would take the following key as its
    // answer, and leaving it would redraw the screen. None of these keys beeps, as they are
    // commands even when there is nothing to move to.
    run({Up, Down, PgUp, PgDn, Home, End, AltM, AltB, "G", "+"});
    EXPECT_EQ(viewState.topLine, 0);
    EXPECT_EQ(viewState.markStart, 0);
    EXPECT_EQ(viewState.markEnd, 0);
    EXPECT_FALSE(redrawn());
    EXPECT_EQ(beeps(), 0);
}

// The KeyCode of a pass: a waiting key, else what the mouse driver counted.
TEST_F(LoopTest, KeyCodesFromKeysAndClicks) {
    struct Case {
        const char* what;
        int16_t buttons, rulerOn;
        std::string key;
        int16_t row, column, left, right;
        int16_t code;
        // True if the presses must still be counted afterwards: a waiting key goes first and
        // leaves the click for a later pass, and with the ruler on or no mouse the counts are not
        // touched at all.
        bool pressesKept;
    };
    // clang-format off
    const Case cases[] = {
        {"a plain key", 2, 0, "a", 1, 4, 0, 0, 'a', true},
        {"an extended key", 0, 0, F2, 1, 4, 0, 0, -60, true},
        {"a key before a click", 2, 0, "a", 1, 4, 0, 1, 'a', true},
        {"no key, no press", 2, 0, "", 1, 4, 0, 0, 0, true},
        {"[F1=Help] from its first column", 2, 0, "", 1, 4, 1, 0, -59, false},
        {"[F1=Help] to its last", 2, 0, "", 1, 12, 1, 0, -59, false},
        {"between two buttons", 2, 0, "", 1, 13, 1, 0, 0, false},
        {"[Esc]", 2, 0, "", 1, 14, 1, 0, 27, false},
        {"[Esc] ends in 18", 2, 0, "", 1, 18, 1, 0, 27, false},
        {"[Alt-M]", 2, 0, "", 1, 20, 1, 0, -50, false},
        {"[Alt-M] ends in 26", 2, 0, "", 1, 26, 1, 0, -50, false},
        {"[Alt-B]", 2, 0, "", 1, 28, 1, 0, -48, false},
        {"[Alt-D] copies as Alt-C", 2, 0, "", 1, 42, 1, 0, -46, false},
        {"[PgUp]", 2, 0, "", 1, 44, 1, 0, -73, false},
        {"[PgUp] ends in 49", 2, 0, "", 1, 49, 1, 0, -73, false},
        {"column 50", 2, 0, "", 1, 50, 1, 0, 0, false},
        {"[PgDn]", 2, 0, "", 1, 56, 1, 0, -81, false},
        {"[Find]", 2, 0, "", 1, 58, 1, 0, 'f', false},
        {"[F3] and the blank after it", 2, 0, "", 1, 69, 1, 0, -61, false},
        {"column 70", 2, 0, "", 1, 70, 1, 0, 0, false},
        {"arrow left", 2, 0, "", 1, 71, 1, 0, -75, false},
        {"between the arrows", 2, 0, "", 1, 72, 1, 0, 0, false},
        {"arrow right", 2, 0, "", 1, 73, 1, 0, -77, false},
        {"arrow up", 2, 0, "", 1, 75, 1, 0, -72, false},
        {"arrow down", 2, 0, "", 1, 77, 1, 0, -80, false},
        {"after the arrows", 2, 0, "", 1, 78, 1, 0, 0, false},
        {"a left click below row 1", 2, 0, "", 2, 50, 1, 0, 0, false},
        {"a right click anywhere leaves", 2, 0, "", 10, 10, 1, 1, 27, false},
        {"with the ruler on the mouse is not read", 2, 1, "", 1, 15, 0, 1, 0, true},
        {"a negative button count: never read", -1, 0, "", 1, 15, 0, 1, 0, true},
        {"no mouse", 0, 0, "", 1, 15, 0, 1, 0, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewState.mouseButtons = c.buttons;
        viewState.rulerOn = c.rulerOn;
        screen.pendingKeys.clear();
        if (!c.key.empty()) screen.pendingKeys.push_back(c.key);
        MSMOVE(c.row, c.column);
        mouse.leftPresses = c.left;
        mouse.rightPresses = c.right;
        EXPECT_EQ(nextKeyCode(), c.code);
        // Compares the sum of both counters with what was set, so a right click that clears only
        // one of two presses would count as not kept too.
        EXPECT_EQ(mouse.leftPresses + mouse.rightPresses == c.left + c.right, c.pressesKept);
    }
}

}  // namespace
}  // namespace zelo
