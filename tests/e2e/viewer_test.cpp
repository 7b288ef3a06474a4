// End-to-end: the viewer's commands on real bound copies in a pseudo-terminal, with the keys
// and clicks a terminal sends and the cells read back. Line and page moves and their limits,
// sideways moves, marks and their colours, the ruler, the screen sizes, go to a line, the
// information screen, the help-line buttons, the DOS shell and its refusal, the page eject.
#include <signal.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../fixtures/cells.h"
#include "../fixtures/golden.h"
#include "../fixtures/run_program.h"
#include "../fixtures/temp_dir.h"
#include "../fixtures/text_lines.h"
#include "term.h"

namespace {

namespace fs = std::filesystem;
using e2e::Term;
namespace key = e2e::key;
using fixture::Colours;
using fixture::coloursOf;
using fixture::expectRowColours;
using fixture::numberedLines;
using fixture::readFile;
using fixture::trimmed;

const std::string Title = "Viewer test";
const std::string Date = "07/15/93 10:00";

constexpr Colours TextColours = {15, 0};
constexpr Colours BarColours = {15, 4};
constexpr Colours MarkColours = {15, 7};
constexpr Colours CursorColours = {4, 7};  // the bar colours swapped

const std::string PlainHelp =
    "== Press F1 for Help, Esc to Quit ==============================================";
const std::string MouseHelp =
    "== [F1=Help] [Esc] [Alt-M] [Alt-B] [Alt-D] [PgUp] [PgDn] [Find] [F3]  "
    "\u2190 \u2192 \u2191 \u2193 ==";
const std::vector<std::string> NoMouse = {"TERM=xterm", "ZELO_MOUSE=off"};
const std::vector<std::string> WithMouse = {"TERM=xterm"};

// A line of `width` characters whose column c holds the last digit of c.
std::string digitsLine(int width) {
    std::string line;
    for (int c = 1; c <= width; ++c) line += static_cast<char>('0' + c % 10);
    return line;
}

// A figure in its field, or whole behind "%" when it has more digits than the field.
std::string figure(int value, size_t width) {
    std::string digits = std::to_string(value);
    return digits.size() > width ? "%" + digits : std::string(width - digits.size(), ' ') + digits;
}

// The status line; one whose figures need more than 80 columns gives the cells up from its
// closing "===" (one stays), then from the end of the title's field.
std::string statusLine(int top, int count, int left, int widest) {
    std::string numbers = " Line " + figure(top, 5) + ":" + figure(count, 5) + " Col " +
                          figure(left, 4) + ":" + figure(widest, 4);
    size_t over = std::max<size_t>(2 + 29 + 1 + Date.size() + numbers.size() + 3, 80) - 80;
    size_t fromFill = std::min<size_t>(over, 2);
    std::string title = Title + std::string(29 - Title.size(), ' ');
    title.resize(29 - (over - fromFill));
    return "==" + title + " " + Date + numbers + std::string(3 - fromFill, '=');
}

// The ruler for a left column, from its picture: "-" is code 209, "+" code 216.
std::string ruler(const std::string& picture) {
    std::string out;
    for (char c : picture) out += c == '-' ? "\u2564" : c == '+' ? "\u256A" : std::string(1, c);
    return out;
}

class Viewer : public ::testing::Test {
protected:
    void SetUp() override { dir = fixture::testDirectory("zelo-viewer"); }
    void TearDown() override { fs::remove_all(dir); }

    // Binds the lines into a copy named VIEWER; lines are kept for the screen checks.
    std::string bind(const std::vector<std::string>& documentLines) {
        lines = documentLines;
        widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, static_cast<int>(line.size()));
        fixture::writeLines(dir / "doc.txt", lines);
        std::string copy = (dir / "VIEWER").string();
        fixture::RunResult bound = fixture::bindCopy(
            dir / "doc.txt", copy, {"--name", "VIEWER", "--title", Title, "--date", Date});
        EXPECT_EQ(bound.exitCode, 0) << bound.err;
        return copy;
    }

    std::unique_ptr<Term> start(const std::vector<std::string>& documentLines,
                                const std::vector<std::string>& args = {},
                                const std::vector<std::string>& env = NoMouse, int rows = 25) {
        std::string copy = bind(documentLines);
        auto t = std::make_unique<Term>(e2e::TermOptions{.program = copy,
                                                         .args = args,
                                                         .env = env,
                                                         .rows = rows,
                                                         .cols = 80,
                                                         .cwd = dir.string()});
        // The first screen is complete once its status row, the model's last, is there: on the
        // terminal's last row when it is shorter than the model.
        int top = lines.empty() ? 0 : 1;
        int statusRow = std::min(rows, 25);
        EXPECT_TRUE(t->waitFor([&] { return t->row(statusRow) == statusFor(top, 1); }))
            << t->screenText();
        return t;
    }

    // Sends the keys, or clicks, and waits until the status row shows the view at top and left.
    // The presenter writes a whole screen in one go, top row first, so the status row comes
    // last. When the row showed that view already (keys that must leave it where it is), the
    // wait is for the program to have taken them in, so that a wrong move would show.
    void pressFor(Term& t, std::string_view keys, int top, int left = 1, int modelRows = 25) {
        bool already = t.row(modelRows) == statusFor(top, left);
        e2e::InputMark mark = t.inputMark();
        t.send(keys);
        awaitView(t, mark, top, left, modelRows, already);
    }
    void clickFor(Term& t, int row, int col, int top, int left = 1) {
        bool already = t.row(25) == statusFor(top, left);
        e2e::InputMark mark = t.inputMark();
        ASSERT_TRUE(t.click(row, col));
        awaitView(t, mark, top, left, 25, already);
    }
    void awaitView(Term& t, const e2e::InputMark& mark, int top, int left, int modelRows,
                   bool already) {
        if (already) {
            ASSERT_TRUE(t.waitInputTaken(mark)) << t.screenText();
            return;
        }
        ASSERT_TRUE(t.waitFor([&] { return t.row(modelRows) == statusFor(top, left); }))
            << t.screenText();
    }
    std::string statusFor(int top, int left) const {
        return statusLine(top, static_cast<int>(lines.size()), left, widest);
    }

    // The document screen for a top line and a left column: every row, and the status line on
    // the model's last row.
    void expectScreen(const Term& t, int top, int left = 1, int modelRows = 25) {
        for (int row = 2; row < modelRows; ++row) {
            size_t line = static_cast<size_t>(top + row - 2);
            std::string shown =
                line <= lines.size() && static_cast<int>(lines[line - 1].size()) >= left
                    ? lines[line - 1].substr(left - 1, 80)
                    : "";
            ASSERT_EQ(trimmed(t.row(row)), shown) << "row " << row << "\n" << t.screenText();
        }
        EXPECT_EQ(t.row(modelRows), statusLine(top, static_cast<int>(lines.size()), left, widest))
            << t.screenText();
    }

    fs::path dir;
    std::vector<std::string> lines;
    int widest = 0;
};

// The last row whose text holds `text` (or is it, trimmed, when `whole`); 0 when none does.
int rowShowing(const Term& t, const std::string& text, bool whole = false) {
    for (int row = t.rows(); row >= 1; --row) {
        std::string shown = trimmed(t.row(row));
        if (whole ? shown == text : shown.find(text) != std::string::npos) return row;
    }
    return 0;
}

// The rows whose first cell is in the mark colours.
std::vector<int> markedRows(const Term& t) {
    std::vector<int> rows;
    for (int row = 2; row <= 24; ++row)
        if (coloursOf(t, row, 1) == MarkColours) rows.push_back(row);
    return rows;
}

std::vector<int> rowRange(int first, int last) {
    std::vector<int> rows;
    for (int row = first; row <= last; ++row) rows.push_back(row);
    return rows;
}

TEST_F(Viewer, LineAndPageMovesStopAtTheirLimits) {
    auto t = start(numberedLines(100));
    struct Step {
        const char* what;
        std::string_view keys;
        int top;
    };
    // clang-format off
    const Step steps[] = {
        {"Up on line 1", key::up, 1},
        {"Down", key::down, 2},
        {"PgDn", key::pgDn, 22},
        {"PgUp", key::pgUp, 2},
        {"PgUp from a top line of at most 20", key::pgUp, 1},
        {"End", key::end, 80},
        {"Down", key::down, 81},
        {"PgDn with fewer than 20 lines after the top", key::pgDn, 81},
        {"Up", key::up, 80},
        {"PgDn to the last line", key::pgDn, 100},
        {"Down on the last line", key::down, 100},
        {"Home", key::home, 1},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        pressFor(*t, step.keys, step.top);
        expectScreen(*t, step.top);
    }
    EXPECT_EQ(t->bellCount(), 0) << "limits of movement are silent";
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// End shows the last line on row 22 with two blank rows below it.
TEST_F(Viewer, EndOnDocumentsLongerAndShorterThanAScreen) {
    struct Case {
        int count, top;
    };
    for (const Case& c : {Case{100, 80}, Case{30, 10}, Case{10, 1}}) {
        SCOPED_TRACE(std::to_string(c.count) + " lines");
        auto t = start(numberedLines(c.count));
        pressFor(*t, key::end, c.top);
        expectScreen(*t, c.top);
        if (c.count > 20) {
            EXPECT_EQ(trimmed(t->row(22)), "line " + std::to_string(c.count));
        }
        t->send(key::esc);
        EXPECT_EQ(t->waitExit().describe(), "exit 0");
    }
}

TEST_F(Viewer, SidewaysOnAWidestLineOf130) {
    std::vector<std::string> document = {digitsLine(130), "short", digitsLine(90)};
    auto t = start(document);
    struct Step {
        const char* what;
        std::string_view keys;
        int left;
    };
    // clang-format off
    const Step steps[] = {
        {"Left in column 1", key::left, 1},   {"Right", key::right, 2},
        {"Tab", key::tab, 10},                {"Shift-Tab", key::shiftTab, 2},
        {"Ctrl-Right", key::ctrlRight, 51},   {"Right at the limit", key::right, 51},
        {"Tab at the limit", key::tab, 51},   {"Left", key::left, 50},
        {"Ctrl-Left", key::ctrlLeft, 1},      {"Shift-Tab in column 1", key::shiftTab, 1},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        pressFor(*t, step.keys, 1, step.left);
        expectScreen(*t, 1, step.left);
    }
    pressFor(*t, key::ctrlRight, 1, 51);
    EXPECT_EQ(t->row(2), digitsLine(130).substr(50)) << "the widest line ends in column 80";
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(Viewer, SidewaysOnLinesThatFitTheScreen) {
    auto t = start({digitsLine(80), "short"});
    for (std::string_view keys : {key::right, key::tab, key::ctrlRight}) {
        pressFor(*t, keys, 1, 1);
        expectScreen(*t, 1, 1);
    }
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// A line of `width` characters that tells anywhere along it which line it is: the last digit
// of each column, and the line's letter in every tenth column.
std::string taggedLine(int k, int width) {
    std::string line = digitsLine(width);
    for (int c = 10; c <= width; c += 10)
        line[static_cast<size_t>(c - 1)] = static_cast<char>('a' + k % 26);
    return line;
}

// Lines of 10000 and 60000 characters, far more than one read of the document holds for a
// screen: every row still shows its own line, at the far left, at the far right and a page on.
TEST_F(Viewer, EveryRowShowsItsLongLine) {
    for (int width : {10000, 60000}) {
        SCOPED_TRACE("lines of " + std::to_string(width));
        std::vector<std::string> document;
        for (int k = 1; k <= 30; ++k) document.push_back(taggedLine(k, width));
        auto t = start(document);
        expectScreen(*t, 1);
        const int farRight = std::min(width - 79, 32767);  // the left column is a 16-bit number
        pressFor(*t, key::ctrlRight, 1, farRight);
        expectScreen(*t, 1, farRight);
        pressFor(*t, key::pgDn, 21, farRight);
        expectScreen(*t, 21, farRight);
        t->send(key::esc);
        EXPECT_EQ(t->waitExit().describe(), "exit 0");
    }
}

// A widest line of 12000 columns: after Ctrl-Right both column figures have their "%" form,
// and the status line keeps every digit and a closing "=" within its 80 columns, the title's
// field two cells shorter.
TEST_F(Viewer, StatusLineKeepsEveryDigitOfWideFigures) {
    auto t = start({digitsLine(12000), "short", "third"});
    EXPECT_EQ(t->row(25), "==Viewer test" + std::string(19, ' ') +
                              "07/15/93 10:00 Line     1:    3 Col    1:%12000=");
    pressFor(*t, key::ctrlRight, 1, 11921);
    EXPECT_EQ(t->row(25), "==Viewer test" + std::string(17, ' ') +
                              "07/15/93 10:00 Line     1:    3 Col %11921:%12000=");
    expectScreen(*t, 1, 11921);
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// A marked line is in the mark colours as far as it has characters; the rest of its row
// stays in the text colours.
TEST_F(Viewer, MarksAndTheirColours) {
    auto t = start(numberedLines(100));
    struct Step {
        const char* what;
        std::string keys;
        std::vector<int> marked;
        int top;
    };
    // clang-format off
    const Step steps[] = {
        {"Alt-M marks the top line", key::alt('m'), {2}, 1},
        {"Alt-B extends it to the bottom line", key::alt('b'), rowRange(2, 24), 1},
        {"Alt-U unmarks", key::alt('u'), {}, 1},
        {"Alt-B alone marks the bottom line only", std::string(key::pgDn) + key::alt('b'), {24}, 21},
        {"Alt-M on the same screen", key::alt('m'), rowRange(2, 24), 21},
        {"a mark that starts above the screen", std::string(key::pgDn), rowRange(2, 4), 41},
        {"Alt-U then Alt-B starts a new mark", key::alt('u') + key::alt('b'), {24}, 41},
        {"Alt-M on a screen beyond the mark swaps the ends",
         std::string(key::pgDn) + std::string(key::pgDn) + key::alt('m'), {2}, 81},
        {"the swapped mark runs from line 63 to 81", std::string(key::pgUp), rowRange(4, 22), 61},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        t->send(step.keys);
        // The marks are drawn row by row from the top and the status row last.
        ASSERT_TRUE(t->waitFor([&] {
            return markedRows(*t) == step.marked && t->row(25) == statusFor(step.top, 1);
        })) << t->screenText();
        EXPECT_EQ(markedRows(*t), step.marked) << t->screenText();
    }
    expectScreen(*t, 61);
    expectRowColours(*t, 4, MarkColours, 1, 7);  // "line 63"
    expectRowColours(*t, 4, TextColours, 8, 80);
    expectRowColours(*t, 3, TextColours);
    expectRowColours(*t, 23, TextColours);
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(Viewer, RulerAtColumnOneAndNinetyOne) {
    auto t = start({digitsLine(200), "short"});
    const std::string firstRuler =
        ruler("----+---1.0---+---2.0---+---3.0---+---4.0---+---5.0---+---6.0---+---7.0---+---8.");
    t->send(key::alt('r'));
    ASSERT_TRUE(t->waitFor([&] { return t->row(1) == firstRuler; })) << t->screenText();
    EXPECT_EQ(t->row(1), firstRuler);
    expectRowColours(*t, 1, BarColours);
    for (int i = 0; i < 11; ++i) t->send(key::tab);
    t->send(key::right);
    pressFor(*t, key::right, 1, 91);
    EXPECT_EQ(
        t->row(1),
        ruler("----+--10.0---+--11.0---+--12.0---+--13.0---+--14.0---+--15.0---+--16.0---+--17."));
    expectScreen(*t, 1, 91);
    t->send(key::alt('r'));
    ASSERT_TRUE(t->waitFor([&] { return t->row(1) == PlainHelp; })) << t->screenText();
    EXPECT_EQ(t->row(1), PlainHelp);
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// With the ruler on the mouse is not read: a right click waits, and leaves as soon as the
// ruler is off again.
TEST_F(Viewer, RightClickWithTheRulerOnActsWhenTheRulerGoesOff) {
    auto t = start(numberedLines(30), {}, WithMouse);
    const std::string helpLine = t->row(1);
    t->send(key::alt('r'));
    ASSERT_TRUE(t->waitFor([&] { return t->row(1) != helpLine; })) << t->screenText();
    e2e::InputMark mark = t->inputMark();
    ASSERT_TRUE(t->click(10, 10, 3));
    ASSERT_TRUE(t->waitInputTaken(mark)) << t->screenText();
    EXPECT_TRUE(t->running());
    mark = t->inputMark();
    EXPECT_TRUE(t->click(1, 56));  // [PgDn] is not there while the ruler is
    ASSERT_TRUE(t->waitInputTaken(mark)) << t->screenText();
    expectScreen(*t, 1);
    t->send(key::alt('r'));
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(Viewer, ScreenSizeSwitch) {
    struct Case {
        int terminalRows, modelRows;
    };
    for (const Case& c : {Case{50, 50}, Case{43, 43}, Case{25, 25}}) {
        SCOPED_TRACE("a terminal of " + std::to_string(c.terminalRows) + " rows");
        auto t = start(numberedLines(100), {}, NoMouse, c.terminalRows);
        pressFor(*t, key::alt('e'), 1, 1, c.modelRows);
        expectScreen(*t, 1, 1, c.modelRows);
        EXPECT_EQ(trimmed(t->row(c.modelRows - 1)), "line " + std::to_string(c.modelRows - 2));
        expectRowColours(*t, c.modelRows, BarColours);

        int textRows = c.modelRows - 5;
        pressFor(*t, key::pgDn, 1 + textRows, 1, c.modelRows);
        expectScreen(*t, 1 + textRows, 1, c.modelRows);

        if (c.modelRows == 25) {
            pressFor(*t, key::alt('e'), 1 + textRows);
        } else {
            // Back on 25 rows the status row is row 25 again, and the rows below are emptied.
            t->send(key::alt('e'));
            ASSERT_TRUE(t->waitFor([&] {
                for (int row = 26; row <= c.terminalRows; ++row)
                    if (!trimmed(t->row(row)).empty()) return false;
                return t->row(25) == statusFor(1 + textRows, 1);
            })) << t->screenText();
        }
        expectScreen(*t, 1 + textRows, 1, 25);
        for (int row = 26; row <= c.terminalRows; ++row)
            EXPECT_EQ(trimmed(t->row(row)), "") << "row " << row;
        t->send(key::esc);
        EXPECT_EQ(t->waitExit().describe(), "exit 0");
    }
}

// A terminal of 20 rows shows 18 document rows above the status line: a page is 15 lines, so
// the last 3 rows of one page are the first 3 of the next, and no line is skipped. End, the
// go-to and the search leave their line on a row that is shown.
TEST_F(Viewer, OnTwentyRowsPagesSkipNoLine) {
    constexpr int Rows = 20;
    auto t = start(numberedLines(100), {}, NoMouse, Rows);
    struct Step {
        const char* what;
        std::string keys;
        int top;
    };
    // clang-format off
    const Step steps[] = {
        {"PgDn", std::string(key::pgDn), 16},  {"PgDn", std::string(key::pgDn), 31},
        {"PgUp", std::string(key::pgUp), 16},  {"End", std::string(key::end), 85},
        {"go to line 50", "G50\r", 50},        {"search", "/line 70\r", 70},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        pressFor(*t, step.keys, step.top, 1, Rows);
        expectScreen(*t, step.top, 1, Rows);
    }
    pressFor(*t, key::end, 85, 1, Rows);
    EXPECT_EQ(trimmed(t->row(17)), "line 100") << "End leaves two blank rows below the last line";
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// The voluntary context switches of a running process: each sleep that ends is one.
long voluntarySwitches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string field = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
}

// An idle copy sleeps until something happens: waiting in the document with the mouse on, in
// a prompt and on the information screen (whose wait has its time limit), it wakes up no more
// than once or twice in two seconds (a wake-up on a tick would be dozens).
TEST_F(Viewer, IdleWaitsDoNotWakeUp) {
    auto t = start(numberedLines(100), {}, WithMouse);
    struct State {
        const char* what;
        std::string keys;  // from the document to the state
        std::string shown;
        std::string leave;  // back to the document
    };
    // clang-format off
    const State states[] = {
        {"the document", "", "Line     1:", ""},
        {"the go-to prompt", "G", "Goto which line?", std::string(key::esc)},
        {"the information screen", key::F(1), "Press a key to return to document", "x"},
    };
    // clang-format on
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        t->send(state.keys);
        ASSERT_TRUE(t->waitFor(state.shown)) << t->screenText();
        const long before = voluntarySwitches(t->pid());
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long after = voluntarySwitches(t->pid());
        ASSERT_GE(before, 0);
        std::cout << state.what << ": " << after - before << " wake-ups in 2 s idle\n";
        EXPECT_LE(after - before, 2);
        if (!state.leave.empty()) pressFor(*t, state.leave, 1);
    }
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(Viewer, GoToALine) {
    auto t = start(numberedLines(100));
    struct Step {
        const char* command;
        std::string answer;  // typed keys, then Enter unless they end in Esc
        int top;
    };
    // clang-format off
    const Step steps[] = {
        {"G", "50", 50},  {"+", "10", 60},  {"-", "100", 1},  {"G", "0", 1},
        {"G", "999", 1},  {"+", "", 1},     {"g", "7", 7},    {"#", "12\x1b", 7},
        {"+", "1E3", 100}, {"-", "2.5", 98}, {"G", "99999", 98},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.command) + " " + step.answer);
        t->send(step.command);
        std::string question = step.command[0] == '+' || step.command[0] == '-'
                                   ? "Number of lines? "
                                   : "Goto which line? ";
        std::string row = question + std::string(80 - question.size(), ' ');
        ASSERT_TRUE(t->waitFor([&] {
            return t->row(25) == row && coloursOf(*t, 25, 18) == CursorColours;
        })) << t->screenText();
        EXPECT_EQ(t->row(25), row);
        expectRowColours(*t, 25, BarColours, 1, 17);
        EXPECT_EQ(coloursOf(*t, 25, 18), CursorColours) << "the block cursor in the field";
        expectRowColours(*t, 25, BarColours, 19, 80);
        bool escaped = !step.answer.empty() && step.answer.back() == '\x1b';
        pressFor(*t, escaped ? step.answer : step.answer + "\r", step.top);
        expectScreen(*t, step.top);
    }
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// At 80x20 lines 1 to 18 are shown: Alt-B marks line 18, the last one shown, and the copy of
// the screen writes those 18 lines.
TEST_F(Viewer, OnTwentyRowsTheBottomLineAndTheScreenCopyAreTheLinesShown) {
    constexpr int Rows = 20;
    auto t = start(numberedLines(100), {}, NoMouse, Rows);
    auto marked = [&] {
        std::vector<int> rows;
        for (int row = 2; row < Rows; ++row)
            if (coloursOf(*t, row, 1) == MarkColours) rows.push_back(row);
        return rows;
    };
    t->send(key::alt('b'));
    ASSERT_TRUE(t->waitFor([&] { return marked() == std::vector<int>{19}; })) << t->screenText();
    EXPECT_EQ(trimmed(t->row(19)), "line 18");
    t->send(key::alt('u'));
    ASSERT_TRUE(t->waitFor([&] { return marked().empty(); })) << t->screenText();

    t->send(key::alt('c'));
    ASSERT_TRUE(t->waitFor("COPY <F>ile or <S>creen")) << t->screenText();
    t->send("s");
    ASSERT_TRUE(t->waitFor("Enter file name to write to?")) << t->screenText();
    t->send("screen.txt\r");
    ASSERT_TRUE(t->waitFor([&] { return t->row(Rows) == statusFor(1, 1); }, 8000))
        << t->screenText();
    EXPECT_EQ(readFile(dir / "screen.txt"), fixture::fileLines(lines, 1, 18));
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

const std::vector<std::string> InfoKeyLines = fixture::goldenRows("help_keys.txt");

std::vector<std::string> infoScreen(const std::string& credit, const std::string& marks,
                                    const std::vector<std::string>& search) {
    std::vector<std::string> rows = {credit};
    rows.insert(rows.end(), InfoKeyLines.begin(), InfoKeyLines.end());
    rows.push_back("");
    rows.push_back(marks);
    rows.insert(rows.end(), search.begin(), search.end());
    rows.push_back("Press a key to return to document");
    return rows;
}

// Whether every row shows its text: the screen is drawn from the top, and the rows below the
// last one are emptied.
bool showsRows(const Term& t, const std::vector<std::string>& rows, int modelRows = 25) {
    for (int row = 1; row <= modelRows; ++row) {
        std::string expected = row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
        if (trimmed(t.row(row)) != expected) return false;
    }
    return true;
}

bool cursorAt(const Term& t, int row, int col) {
    int r = 0, c = 0;
    t.cursor(r, c);
    return r == row && c == col;
}

void expectInfoScreen(const Term& t, const std::vector<std::string>& rows, int modelRows = 25) {
    for (int row = 1; row <= modelRows; ++row) {
        std::string expected = row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
        EXPECT_EQ(trimmed(t.row(row)), expected) << "row " << row << "\n" << t.screenText();
        expectRowColours(t, row, TextColours);
    }
}

TEST_F(Viewer, InformationScreenCellForCell) {
    auto t = start(numberedLines(100));
    const std::vector<std::string> unmarked =
        infoScreen("Text viewer written by Dorrow,  Quillon Software.",
                   "No lines are marked at this point.", {"No search word in the queue."});
    t->send(key::F(1));
    const int promptRow = static_cast<int>(InfoKeyLines.size()) + 5;
    ASSERT_TRUE(t->waitFor([&] { return showsRows(*t, unmarked) && cursorAt(*t, promptRow, 34); }))
        << t->screenText();
    expectInfoScreen(*t, unmarked);
    int row = 0, col = 0;
    t->cursor(row, col);
    EXPECT_EQ(row, static_cast<int>(InfoKeyLines.size()) + 5);  // after "Press a key ..."
    EXPECT_EQ(col, 34);

    pressFor(*t, "x", 1);  // the key that ends the screen does nothing else
    expectScreen(*t, 1);
    EXPECT_EQ(t->bellCount(), 0);

    // A mark of one line, and a search that found its text.
    t->send(key::alt('m'));
    ASSERT_TRUE(t->waitFor([&] { return markedRows(*t) == std::vector<int>{2}; }))
        << t->screenText();
    t->send("/");
    const std::string question = "Search for what character string? ";
    ASSERT_TRUE(t->waitFor([&] {
        return t->row(25).rfind(question, 0) == 0 &&
               coloursOf(*t, 25, static_cast<int>(question.size()) + 1) == CursorColours;
    })) << t->screenText();
    pressFor(*t, "line 5\r", 5);
    expectScreen(*t, 5);
    const std::vector<std::string> found =
        infoScreen("Text viewer written by Dorrow,  Quillon Software.",
                   "Current line range marked:          1 to     1",
                   {"Last search text was \"LINE 5\", found at line 5",
                    "  Pressing F3 will search for next occurrence of it, F9 for prior."});
    t->send(key::F(1));
    ASSERT_TRUE(t->waitFor([&] { return showsRows(*t, found); })) << t->screenText();
    expectInfoScreen(*t, found);
    pressFor(*t, key::F(3), 5);  // ends the screen only: no search runs
    expectScreen(*t, 5);
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(Viewer, InformationScreenOnFiftyRowsHasNoLogoInItsCreditLine) {
    auto t = start(numberedLines(100), {}, NoMouse, 50);
    pressFor(*t, key::alt('e'), 1, 1, 50);
    const std::vector<std::string> rows =
        infoScreen("Text viewer written by Dorrow, Quillon Software.",
                   "No lines are marked at this point.", {"No search word in the queue."});
    t->send(key::F(1));
    ASSERT_TRUE(t->waitFor([&] { return showsRows(*t, rows, 50); })) << t->screenText();
    expectInfoScreen(*t, rows, 50);
    pressFor(*t, " ", 1, 1, 50);
    expectScreen(*t, 1, 1, 50);
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// Keys typed before the screen appeared are thrown away; a click ends it like a key.
TEST_F(Viewer, InformationScreenThrowsAwayKeysTypedAheadAndEndsOnAClick) {
    auto t = start(numberedLines(100), {}, WithMouse);
    t->send(key::F(1) + std::string(key::down) + std::string(key::down));
    const int promptRow = static_cast<int>(InfoKeyLines.size()) + 5;
    ASSERT_TRUE(t->waitFor([&] {
        return trimmed(t->row(promptRow)) == "Press a key to return to document";
    })) << t->screenText();
    EXPECT_EQ(trimmed(t->row(promptRow)), "Press a key to return to document");
    ASSERT_TRUE(t->click(12, 40, 3));
    ASSERT_TRUE(t->waitFor([&] { return t->row(25) == statusFor(1, 1); })) << t->screenText();
    expectScreen(*t, 1);
    EXPECT_TRUE(t->running()) << "the right click ended the screen, not the program";
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// Each button of the help line acts as its key; a click elsewhere does nothing.
TEST_F(Viewer, HelpLineButtons) {
    std::vector<std::string> document = numberedLines(100);
    document[0] = "line 1 " + digitsLine(120);
    auto t = start(document, {}, WithMouse);
    ASSERT_EQ(t->row(1), MouseHelp);
    struct Step {
        const char* what;
        int row, col;
        int top, left;
        std::vector<int> marked;
    };
    // clang-format off
    const Step steps[] = {
        {"[PgDn]", 1, 51, 21, 1, {}},       {"[PgUp]", 1, 49, 1, 1, {}},
        {"arrow down", 1, 77, 2, 1, {}},    {"arrow up", 1, 75, 1, 1, {}},
        {"arrow right", 1, 73, 1, 2, {}},   {"arrow left", 1, 71, 1, 1, {}},
        {"[Alt-M]", 1, 20, 1, 1, {2}},      {"[Alt-B]", 1, 34, 1, 1, rowRange(2, 24)},
        {"between buttons", 1, 13, 1, 1, rowRange(2, 24)},
        {"column 50", 1, 50, 1, 1, rowRange(2, 24)},
        {"after the arrows", 1, 78, 1, 1, rowRange(2, 24)},
        {"below the help line", 2, 56, 1, 1, rowRange(2, 24)},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        auto shown = [&] {
            return t->row(25) == statusFor(step.top, step.left) && markedRows(*t) == step.marked;
        };
        bool already = shown();
        e2e::InputMark mark = t->inputMark();
        ASSERT_TRUE(t->click(step.row, step.col));
        // A click that only marks is waited for by its marks; one that changes nothing, until
        // the program has taken it in.
        if (already)
            ASSERT_TRUE(t->waitInputTaken(mark)) << t->screenText();
        else
            ASSERT_TRUE(t->waitFor(shown)) << t->screenText();
        expectScreen(*t, step.top, step.left);
        EXPECT_EQ(markedRows(*t), step.marked);
    }

    ASSERT_TRUE(t->click(1, 58));  // [Find]
    ASSERT_TRUE(t->waitFor("Search for what character string? ")) << t->screenText();
    // A release that arrives after the field has opened takes the pointer, and with it the
    // cursor, to the field's last cell. A move that the cursor is seen to follow comes after
    // the release, so from there Left puts the cursor on the first cell, whenever it came.
    ASSERT_TRUE(t->mouseMove(25, 36));
    ASSERT_TRUE(t->waitFor([&] { return coloursOf(*t, 25, 36) == CursorColours; }))
        << t->screenText();
    pressFor(*t, std::string(key::left) + "line 3\r", 3);
    expectScreen(*t, 3);
    clickFor(*t, 1, 69, 30);  // [F3], on the blank after it
    expectScreen(*t, 30);

    ASSERT_TRUE(t->click(1, 36));  // [Alt-D] copies
    ASSERT_TRUE(t->waitFor("COPY <F>ile, <M>arked text, or <S>creen")) << t->screenText();
    pressFor(*t, key::esc, 30);
    expectScreen(*t, 30);

    ASSERT_TRUE(t->click(1, 4));  // [F1=Help]
    ASSERT_TRUE(t->waitFor("Press a key to return to document")) << t->screenText();
    clickFor(*t, 1, 16, 30);  // ends the screen only
    expectScreen(*t, 30);

    ASSERT_TRUE(t->click(1, 14));  // [Esc]
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// The text rows scroll in a region of their own that stays set while the viewer runs; every
// way out gives the terminal back its whole region, with the cursor where the viewer left it,
// so that the shell's lines scroll the whole screen again.
TEST_F(Viewer, EveryWayOutGivesTheWholeScrollingRegionBack) {
    // A normal end and an ending signal leave the cursor at the start of row 24; a crash
    // where it stood.
    struct Way {
        const char* name;
        int signal;
        int row;
    };
    const Way ways[] = {{"Esc", 0, 24}, {"SIGTERM", SIGTERM, 24}, {"a crash", SIGSEGV, 0}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto t = start(numberedLines(100));
        pressFor(*t, key::down, 2);
        ASSERT_EQ(e2e::scrollRegionLeftSet(t->output(), 25), "2;24")
            << "the text rows' region is kept";
        int row = 0, column = 0;
        t->cursor(row, column);
        if (way.signal == 0)
            t->send(key::esc);
        else
            t->signal(way.signal);
        EXPECT_TRUE(t->waitExit().ended);
        EXPECT_EQ(e2e::scrollRegionLeftSet(t->output(), 25), "");
        int nowRow = 0, nowColumn = 0;
        t->cursor(nowRow, nowColumn);
        EXPECT_EQ(nowRow, way.row != 0 ? way.row : row);
        EXPECT_EQ(nowColumn, way.row != 0 ? 1 : column);
    }
}

TEST_F(Viewer, RightClickAnywhereLeaves) {
    auto t = start(numberedLines(30), {}, WithMouse);
    ASSERT_TRUE(t->click(12, 40, 3));
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
    EXPECT_EQ(trimmed(t->row(25)), "") << "the status row is an empty bar";
}

TEST_F(Viewer, DosShellRunsACommandAndComesBack) {
    auto t = start(numberedLines(30));
    t->send(key::alt('j'));
    // The shell reads its command once it has written its prompt below the message: keys sent
    // while the terminal was still raw would reach it without their line end.
    ASSERT_TRUE(t->waitFor([&] {
        int message = rowShowing(*t, "Type EXIT to return to ZELO");
        for (int row = message + 1; message > 0 && row <= t->rows(); ++row)
            if (!trimmed(t->row(row)).empty()) return true;
        return false;
    })) << t->screenText();
    // The shell starts on a fresh line below the screen: what it writes scrolls the terminal
    // and leaves the line that says how to come back in sight above it.
    t->send("echo shell-was-here\r");
    // The command's output is a line of its own; the next prompt follows it.
    ASSERT_TRUE(t->waitFor([&] {
        int output = rowShowing(*t, "shell-was-here", true);
        return output > 0 && output < t->rows() && !trimmed(t->row(output + 1)).empty();
    })) << t->screenText();
    const std::string shown = t->screenText();
    size_t message = shown.find("Type EXIT to return to ZELO");
    EXPECT_NE(message, std::string::npos) << "the shell wrote over the message\n" << shown;
    EXPECT_LT(message, shown.find("shell-was-here")) << shown;
    t->send("echo ran > marker; exit\r");
    ASSERT_TRUE(t->waitFor([&] { return t->row(25) == statusLine(1, 30, 1, 7); }))
        << t->screenText();
    expectScreen(*t, 1);
    EXPECT_EQ(readFile(dir / "marker"), "ran\n");
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// COMSPEC names the command interpreter, as on DOS.
TEST_F(Viewer, DosShellRunsComspec) {
    fs::path script = dir / "command.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" > comspec-ran\n";
    fs::permissions(script, fs::perms::owner_all);
    auto t = start(numberedLines(30), {},
                   {"TERM=xterm", "ZELO_MOUSE=off", "COMSPEC=" + script.string()});
    pressFor(*t, key::down, 2);
    size_t before = t->mark();
    t->send(key::alt('g'));
    // The message went out before the shell ran and scrolled the status row away: once it has
    // come and the status row is back, the screen is drawn again.
    ASSERT_TRUE(t->waitFor([&] {
        return t->outputSince(before).find("Type EXIT to return to ZELO") != std::string::npos &&
               fs::exists(dir / "comspec-ran") && t->row(25) == statusFor(2, 1);
    })) << t->screenText();
    expectScreen(*t, 2);
    EXPECT_EQ(readFile(dir / "comspec-ran"), "\n") << "run without a command";
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(Viewer, DosShellRefusedUnderNoDos) {
    auto t = start(numberedLines(30), {"/-DOS"});
    e2e::InputMark mark = t->inputMark();
    t->send(key::alt('j') + key::alt('g'));
    ASSERT_TRUE(t->waitInputTaken(mark)) << t->screenText();
    // The bells may still be on their way when the keys are taken: wait for them.
    EXPECT_TRUE(t->waitFor([&] { return t->bellCount() == 2; })) << t->bellCount();
    t->settle();
    EXPECT_EQ(t->bellCount(), 2);
    expectScreen(*t, 1);
    EXPECT_EQ(t->screenText().find("Type EXIT"), std::string::npos);
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// The keys users of other pagers reach for: Space pages on as PgDn does, and q, Q and Ctrl-C
// leave as Esc does, the status row an empty bar.
TEST_F(Viewer, SpaceQAndCtrlCAsInAPager) {
    for (const std::string leave : {"q", "Q", "\x03"}) {
        SCOPED_TRACE(e2e::visible(leave));
        auto t = start(numberedLines(100));
        pressFor(*t, " ", 21);
        expectScreen(*t, 21);
        pressFor(*t, std::string(key::end) + std::string(key::down), 81);
        pressFor(*t, " ", 81);  // Space stops where PgDn does
        t->send(leave);
        EXPECT_EQ(t->waitExit().describe(), "exit 0");
        EXPECT_EQ(trimmed(t->row(25)), "");
        EXPECT_EQ(t->bellCount(), 0);
    }
}

// b pages back as PgUp does, j and k move a line down and up as Down and Up, within the same
// limits; in upper case they are no command and ring the bell.
TEST_F(Viewer, BJAndKAsInAPager) {
    auto t = start(numberedLines(100));
    pressFor(*t, "j", 2);
    expectScreen(*t, 2);
    pressFor(*t, "jj", 4);
    pressFor(*t, "k", 3);
    expectScreen(*t, 3);
    pressFor(*t, "  ", 43);
    pressFor(*t, "b", 23);
    expectScreen(*t, 23);
    pressFor(*t, "bb", 1);
    pressFor(*t, "k", 1);
    pressFor(*t, std::string(key::end) + std::string(key::down) + "jjjjjjjjjjjjjjjjjjjj", 100);
    EXPECT_EQ(t->bellCount(), 0);
    pressFor(*t, "BJK", 100);
    EXPECT_EQ(t->bellCount(), 3);
    expectScreen(*t, 100);
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// An SGR wheel report: 64 turns the wheel up, 65 down.
std::string wheel(bool down, int row = 5, int col = 10) {
    return e2e::sgrMouse(down ? 65 : 64, row, col, true);
}

// A notch moves 3 lines as Up and Down do, within their limits and silently; on the help line
// it presses no button, and with the ruler on it still turns.
TEST_F(Viewer, WheelMovesThreeLinesANotch) {
    auto t = start(numberedLines(100), {}, WithMouse);
    pressFor(*t, "\x1b[<65;10;5M", 4);
    expectScreen(*t, 4);
    pressFor(*t, wheel(true, 1, 51), 7);  // on [PgDn]: no click
    pressFor(*t, wheel(false) + wheel(false) + wheel(false), 1);
    pressFor(*t, wheel(false), 1);
    pressFor(*t, std::string(key::end) + std::string(key::pgDn), 100);
    pressFor(*t, wheel(true), 100);
    pressFor(*t, wheel(false), 97);
    t->send(key::alt('r'));
    ASSERT_TRUE(t->waitFor([&] { return t->row(1) != MouseHelp; })) << t->screenText();
    pressFor(*t, wheel(false), 94);
    EXPECT_EQ(t->bellCount(), 0);
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// In a prompt the wheel accepts nothing, and the notches turned there do not move the document
// once the prompt is gone.
TEST_F(Viewer, WheelInAPromptIsNoClick) {
    auto t = start(numberedLines(100), {}, WithMouse);
    t->send("g");
    ASSERT_TRUE(t->waitFor("Goto which line? ")) << t->screenText();
    t->send(wheel(true, 25, 18) + wheel(true, 25, 19) + "40");
    ASSERT_TRUE(t->waitFor([&] { return t->row(25).starts_with("Goto which line? 40"); }))
        << t->screenText();
    pressFor(*t, key::enter, 40);
    expectScreen(*t, 40);
    pressFor(*t, wheel(true), 43);  // a stale notch would have moved it further
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(Viewer, KeysWithoutACommandRingTheBell) {
    auto t = start(numberedLines(30));
    pressFor(*t, "x", 1);
    pressFor(*t, key::F(2), 1);
    pressFor(*t, std::string(key::ctrlPgDn) + std::string(key::ctrlPgUp),
             1);  // these do nothing, silently
    EXPECT_EQ(t->bellCount(), 2);
    expectScreen(*t, 1);
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// A port that names an ordinary file keeps what was printed to it: the form feed goes after it.
TEST_F(Viewer, PageEjectWritesAFormFeedToThePort) {
    std::ofstream(dir / "eject.txt") << "printed before";
    auto t = start(numberedLines(30), {"/Peject.txt"});
    e2e::InputMark mark = t->inputMark();
    t->send(key::ctrl('f'));
    ASSERT_TRUE(t->waitFor([&] { return readFile(dir / "eject.txt") == "printed before\f\r\n"; }))
        << readFile(dir / "eject.txt");
    ASSERT_TRUE(t->waitInputTaken(mark)) << t->screenText();
    expectScreen(*t, 1);
    fs::remove(dir / "eject.txt");
    t->send(key::ctrl('p'));
    ASSERT_TRUE(t->waitFor([&] { return readFile(dir / "eject.txt") == "\f\r\n"; }));
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// A document without lines: no movement command moves, nothing is asked.
TEST_F(Viewer, DocumentWithoutLinesStaysPut) {
    auto t = start({});
    ASSERT_EQ(trimmed(t->row(25)), trimmed(statusLine(0, 0, 1, 0)));
    for (std::string_view keys : {key::down, key::end, key::pgDn, key::home, key::pgUp})
        pressFor(*t, keys, 0);
    pressFor(*t, key::alt('b'), 0);
    pressFor(*t, "G", 0);
    EXPECT_EQ(trimmed(t->row(25)), trimmed(statusLine(0, 0, 1, 0)));
    for (int row = 2; row <= 24; ++row) EXPECT_EQ(trimmed(t->row(row)), "") << "row " << row;
    EXPECT_EQ(markedRows(*t), std::vector<int>{});
    EXPECT_EQ(t->bellCount(), 0);
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

}  // namespace
