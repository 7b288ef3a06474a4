// The screen model: the attribute and colour rules, output through the cursor (wrap, scroll,
// control codes), direct cell access, the adapter answers, the glyphs, keys and the bell.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "platform/console.h"
#include "platform/keycode.h"
#include "platform/terminal.h"

namespace zelo {
namespace {

// A row of the screen as its 80 character bytes.
std::string rowChars(int row) {
    // Rows and columns are 1-based in the screen calls, while cells is 0-based, hence row - 1. A
    // character 0 stays in the string as a NUL byte and does not end it.
    std::string chars;
    for (const Cell& cell : screen.cells[row - 1]) chars += static_cast<char>(cell.ch);
    return chars;
}

// The attribute every cell of the row has, or -1 when the row mixes attributes.
int rowAttr(int row) {
    // The first cell sets the value the other cells must match. A caller that compares the result
    // with an attribute therefore checks all 80 cells at once, because the -1 of a mixed row
    // equals none of the expected attributes.
    int attr = screen.cells[row - 1][0].attr;
    for (const Cell& cell : screen.cells[row - 1])
        if (cell.attr != attr) return -1;
    return attr;
}

// "row 07...." with the row number as attribute, so a moved row shows where it came from.
std::string label(int row) {
    // For row 7 this gives "row 07" (6 characters), and the dots fill the other 74 columns. The
    // text is exactly one row wide, so writing it from column 1 never spills into the next row.
    char head[16];
    std::snprintf(head, sizeof head, "row %02d", row);
    std::string text(head);
    return text + std::string(ScreenColumns - text.size(), '.');
}

// FASTPUT neither moves the cursor nor scrolls, so even the bottom row can be filled to column 80.
// Row 7 gets attribute 7, and only the rows of the current screen size are labelled.
void labelRows() {
    for (int16_t row = 1; row <= screen.rows; ++row) FASTPUT(label(row), row, 1, row, 0, 1);
}

// A 1-based cell position. The defaulted comparison lets whole lists of positions be compared with
// EXPECT_EQ.
struct Changed {
    int16_t row;
    int16_t column;
    bool operator==(const Changed&) const = default;
};

// googletest finds this through the namespace of Changed and prints a failed comparison as
// (row,column) pairs instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Changed& at) {
    return out << "(" << at.row << "," << at.column << ")";
}

// Every cell of the whole model (all 50 rows) that differs from the snapshot.
std::vector<Changed> changedCells(const ScreenModel& before) {
    // The scan goes row by row and left to right, so expected lists must be written in that order.
    // A cell rewritten with the same character and attribute does not count as changed, so tests
    // prepare content that differs from what they write.
    std::vector<Changed> changed;
    for (int16_t row = 1; row <= MaxScreenRows; ++row)
        for (int16_t column = 1; column <= ScreenColumns; ++column) {
            const Cell& was = before.cells[row - 1][column - 1];
            const Cell& now = screen.cells[row - 1][column - 1];
            if (was.ch != now.ch || was.attr != now.attr) changed.push_back({row, column});
        }
    return changed;
}

// The screen and the terminal state are globals shared by all tests, so the fixture puts both back
// to their defaults before each one.
class ScreenTest : public ::testing::Test {
protected:
    // Table tests also call this at the start of each case, because cursor, colour, pending wrap
    // and cells would otherwise carry over from the case before.
    void SetUp() override {
        screen = ScreenModel();
        terminal = TerminalState();
    }
    // A pending wrap means that column 80 has just been written: the cursor still reports column
    // 80, and the move to the next row waits for the next character.
    void expectCursor(int row, int column, bool pending) {
        EXPECT_EQ(screen.cursorRow, row);
        EXPECT_EQ(screen.cursorColumn, column);
        EXPECT_EQ(screen.wrapPending, pending);
    }
};

// ---- attribute and colour rules ----

struct ColourCase {
    // A foreground of 16 or more is one of the 16 colours plus blink: 20 is 16 + 4 and gives the
    // bits 0x80 and 0x04.
    int16_t fg;
    int16_t bg;
    int16_t attr;
};

TEST_F(ScreenTest, AttributeRuleLetsBackgroundBit3SetBlink) {
    // The background is shifted up by four bits without a mask, so its bit 3 lands on the blink
    // bit 0x80. Background 8 with foreground 0 gives 0x80, and 15 with 7 gives 0xF7. Foreground 31
    // on background 0 reaches the same bit from the other side: 0x80 + 0x0F = 0x8F.
    const ColourCase cases[] = {{15, 1, 0x1F}, {14, 3, 0x3E}, {15, 7, 0x7F}, {0, 7, 0x70},
                                {31, 0, 0x8F}, {20, 1, 0x94}, {0, 8, 0x80},  {7, 15, 0xF7}};
    for (const ColourCase& c : cases) {
        // MAKEATTR answers through its third argument. Starting from -1, which no case expects,
        // shows that the call really stored a result.
        int16_t made = -1;
        MAKEATTR(c.fg, c.bg, made);
        EXPECT_EQ(made, c.attr) << "MAKEATTR(" << c.fg << ", " << c.bg << ")";
        EXPECT_EQ(ATTRBYTE(c.fg, c.bg), c.attr) << "ATTRBYTE(" << c.fg << ", " << c.bg << ")";
    }
}

TEST_F(ScreenTest, ColourRuleKeepsThreeBackgroundBitsForOutputAndClearing) {
    // Here the background is cut to three bits first: 9 becomes 1, so 15 on 9 is 0x1F, and 8
    // becomes 0. Blink can then come only from the foreground: 16 on 15 is 0x80 + 0x70 = 0xF0.
    const ColourCase cases[] = {{0, 8, 0x00},  {15, 9, 0x1F}, {31, 1, 0x9F},
                                {15, 1, 0x1F}, {0, 7, 0x70},  {16, 15, 0xF0}};
    for (const ColourCase& c : cases) {
        SETCOLOR(c.fg, c.bg);
        CLRSCRN();
        EXPECT_EQ(rowAttr(1), c.attr) << "CLRSCRN after SETCOLOR(" << c.fg << ", " << c.bg << ")";
        // CLRSCRN covers the bottom row too, unlike the form feed code, which leaves that row
        // alone.
        EXPECT_EQ(rowAttr(screen.rows), c.attr);
        PUTTEXT("x");
        EXPECT_EQ(SCRATTR(1, 1), c.attr)
            << "PUTTEXT after SETCOLOR(" << c.fg << ", " << c.bg << ")";
    }
}

// ---- wrap and scroll, at every screen size ----

class ScrollTest : public ScreenTest, public ::testing::WithParamInterface<int16_t> {
protected:
    // The order matters: SETROWS clears the screen, so the labels must come after it. The colour
    // set last, 14 on 1, is 0x1E, and rows blanked by a scroll are expected to show it.
    void SetUp() override {
        ScreenTest::SetUp();
        SETROWS(GetParam());
        labelRows();
        SETCOLOR(14, 1);
    }
    int16_t rows() const { return GetParam(); }
    // Rows 1 to rows - 2 hold what the row below them held; the area's last row is blank.
    void expectScrolledOnce() {
        // The loop stops at rows - 2 because the row after it is the one freed by the scroll, and
        // what it holds depends on the caller. With 25 rows, rows 1 to 23 must hold labels 2 to
        // 24, and the attributes must have moved along with the characters.
        for (int row = 1; row <= rows() - 2; ++row) {
            EXPECT_EQ(rowChars(row), label(row + 1)) << "row " << row;
            EXPECT_EQ(rowAttr(row), row + 1) << "row " << row;
        }
    }
};

TEST_P(ScrollTest, SetrowsGivesAClearedScreenOfThatSize) {
    // SETROWS clears with the colour in force, so 15 on 1 must appear as 0x1F.
    SETCOLOR(15, 1);
    SETROWS(rows());
    EXPECT_EQ(screen.rows, rows());
    // The loop covers all 50 rows of the model even when fewer are shown, so the rows below the
    // visible screen must be cleared as well.
    for (int row = 1; row <= MaxScreenRows; ++row) {
        EXPECT_EQ(rowChars(row), std::string(80, ' ')) << "row " << row;
        EXPECT_EQ(rowAttr(row), 0x1F) << "row " << row;
    }
    expectCursor(1, 1, false);
    // The last cell of the new size must be a valid cursor position, and setting the cursor there
    // leaves no wrap pending.
    SETCURS(rows(), 80);
    expectCursor(rows(), 80, false);
}

TEST_P(ScrollTest, EightyCharactersOnTheBottomRowWrapOnlyWithTheNextOne) {
    // The scrolling area is rows 1 to rows - 1, and the bottom row lies outside it. Eighty glyphs
    // fill that row exactly and leave the wrap pending, so nothing has scrolled yet.
    SETCURS(rows(), 1);
    PUTTEXT(std::string(80, 'z'));
    for (int row = 1; row < rows(); ++row) EXPECT_EQ(rowChars(row), label(row)) << "row " << row;
    EXPECT_EQ(rowChars(rows()), std::string(80, 'z'));
    expectCursor(rows(), 80, true);

    // The next glyph carries out the wrap. The area scrolls up by one, the cursor goes to column 1
    // of the area's last row, and the glyph lands there. With 25 rows that is row 24, and the
    // cursor ends at 24,2.
    PUTTEXT("!");
    expectScrolledOnce();
    EXPECT_EQ(rowChars(rows() - 1), "!" + std::string(79, ' '));
    EXPECT_EQ(rowAttr(rows() - 1), 0x1E);
    // The full bottom row stays where it was, because the scroll moves only the rows above it.
    EXPECT_EQ(rowChars(rows()), std::string(80, 'z'));
    expectCursor(rows() - 1, 2, false);
}

TEST_P(ScrollTest, PutlineOnTheBottomRowScrollsTheAreaAndKeepsTheBottomRow) {
    SETCURS(rows(), 1);
    PUTLINE("end");
    expectScrolledOnce();
    EXPECT_EQ(rowChars(rows() - 1), std::string(80, ' '));
    EXPECT_EQ(rowAttr(rows() - 1), 0x1E);
    // Only the three written characters change. The line end does not blank the rest of the row,
    // so the label continues from its fourth character.
    EXPECT_EQ(rowChars(rows()), "end" + label(rows()).substr(3));
    expectCursor(rows() - 1, 1, false);
}

TEST_P(ScrollTest, PutlineOnTheAreasLastRowScrolls) {
    SETCURS(rows() - 1, 1);
    PUTLINE("last");
    // The text is written first and then moves up with its row, so it is found one row above the
    // place where it was put.
    EXPECT_EQ(rowChars(rows() - 2), "last" + label(rows() - 1).substr(4));
    // The loop ends at rows - 3, one row earlier than in expectScrolledOnce, because row rows - 2
    // now holds the new text and not a plain label.
    for (int row = 1; row <= rows() - 3; ++row) EXPECT_EQ(rowChars(row), label(row + 1));
    EXPECT_EQ(rowChars(rows() - 1), std::string(80, ' '));
    EXPECT_EQ(rowChars(rows()), label(rows()));
    expectCursor(rows() - 1, 1, false);
}

TEST_P(ScrollTest, PutlineAboveTheAreasLastRowMovesDownWithoutScrolling) {
    SETCURS(rows() - 2, 1);
    // The snapshot is taken after SETCURS, so the comparison sees only what PUTLINE does: the
    // cursor moves down and no cell changes.
    ScreenModel before = screen;
    PUTLINE("");
    EXPECT_EQ(changedCells(before), std::vector<Changed>{});
    expectCursor(rows() - 1, 1, false);
}

TEST_P(ScrollTest, WrapFromTheAreasLastRowScrolls) {
    SETCURS(rows() - 1, 80);
    // The a fills column 80 and leaves a wrap pending. The b then scrolls the area, which takes
    // the a up with its row, and lands in column 1 of the blank row.
    PUTTEXT("ab");
    EXPECT_EQ(rowChars(rows() - 2), label(rows() - 1).substr(0, 79) + "a");
    EXPECT_EQ(rowChars(rows() - 1), "b" + std::string(79, ' '));
    EXPECT_EQ(rowChars(rows()), label(rows()));
    expectCursor(rows() - 1, 2, false);
}

// Each TEST_P above runs once for each of these row counts. The counts next to them, such as 24,
// 42 and 51, are refused by SETROWS.
INSTANTIATE_TEST_SUITE_P(ScreenSizes, ScrollTest, ::testing::Values(25, 43, 50));

TEST_F(ScreenTest, TextEndingInColumn80WrapsNeitherThenNorAtTheLineEnd) {
    // Ten characters from column 71 end exactly in column 80.
    SETCURS(3, 71);
    ScreenModel before = screen;
    PUTTEXT("0123456789");
    EXPECT_EQ(rowChars(3).substr(70), "0123456789");
    // Ten changed cells and no more: the row below is still untouched while the wrap is pending.
    EXPECT_EQ(changedCells(before).size(), 10u);
    expectCursor(3, 80, true);

    PUTLINE("");  // the pending wrap and the line end together advance one row
    expectCursor(4, 1, false);
    // The glyph shows where output goes on. If the pending wrap and the line end had each advanced
    // a row, it would be in row 5.
    PUTTEXT("y");
    EXPECT_EQ(SCRCHAR(4, 1), 'y');
    EXPECT_EQ(SCRCHAR(5, 1), ' ');
}

// ---- control codes ----

struct CursorCase {
    // The case name, printed with a failed check because all cases share the same lines of code.
    const char* what;
    int16_t row;
    int16_t column;
    Text text;
    int16_t wantRow;
    int16_t wantColumn;
    bool wantPending;
};

// Tab stops are columns 9, 17 and so on. From column 75 no stop is left, so the tab fills up to
// column 80 and leaves a wrap pending. A wrap that is already pending is carried out before a tab,
// but the home and arrow codes drop it. CR and LF each end a line, so the pair moves down two
// rows. Arrows stop at the edges and never scroll.
TEST_F(ScreenTest, ControlCodesMoveTheCursor) {
    // clang-format off
    const CursorCase cases[] = {
        {"tab from column 1", 3, 1, "\t", 3, 9, false},
        {"tab after two glyphs", 3, 1, "ab\t", 3, 9, false},
        {"tab from column 8", 3, 8, "\t", 3, 9, false},
        {"tab on a stop", 3, 9, "\t", 3, 17, false},
        {"tab from column 75 fills the row", 3, 75, "\t", 3, 80, true},
        {"tab with a wrap pending", 3, 80, "x\t", 4, 9, false},
        {"line feed", 3, 5, "\n", 4, 1, false},
        {"carriage return", 3, 5, "\r", 4, 1, false},
        {"CR LF ends two lines", 3, 5, "\r\n", 5, 1, false},
        {"line end with a wrap pending", 3, 80, "x\n", 4, 1, false},
        {"home", 7, 7, "\x0b", 1, 1, false},
        {"home with a wrap pending", 7, 80, "x\x0b", 1, 1, false},
        {"form feed", 7, 7, "\x0c", 1, 1, false},
        {"right", 5, 5, "\x1c", 5, 6, false},
        {"left", 5, 5, "\x1d", 5, 4, false},
        {"up", 5, 5, "\x1e", 4, 5, false},
        {"down", 5, 5, "\x1f", 6, 5, false},
        {"right at column 80 stays", 5, 80, "\x1c", 5, 80, false},
        {"left at column 1 stays", 5, 1, "\x1d", 5, 1, false},
        {"up on row 1 stays", 1, 5, "\x1e", 1, 5, false},
        {"down onto the bottom row", 24, 5, "\x1f", 25, 5, false},
        {"down on the bottom row stays", 25, 5, "\x1f", 25, 5, false},
        {"right cancels a pending wrap", 5, 80, "x\x1c", 5, 80, false},
        {"left from a pending wrap", 5, 80, "x\x1d", 5, 79, false},
        {"bell leaves the cursor", 5, 5, "\a", 5, 5, false},
        {"bell keeps a pending wrap", 5, 80, "x\a", 5, 80, true},
        {"the other low codes are glyphs", 5, 5, std::string("\0\x06\x08\x0e\x18\x1b", 6), 5, 11,
         false},
    };
    // clang-format on
    for (const CursorCase& c : cases) {
        // Each case needs a fresh screen of 25 rows, since the table counts on row 25 being the
        // bottom row.
        SetUp();
        SETCURS(c.row, c.column);
        PUTTEXT(c.text);
        EXPECT_EQ(screen.cursorRow, c.wantRow) << c.what;
        EXPECT_EQ(screen.cursorColumn, c.wantColumn) << c.what;
        EXPECT_EQ(screen.wrapPending, c.wantPending) << c.what;
    }
}

TEST_F(ScreenTest, CursorControlsWriteNoCell) {
    SETCURS(5, 5);
    ScreenModel before = screen;
    // The four arrows lead back to 5,5 and the next code goes home. That code moves the cursor
    // only, while form feed (0x0C) also clears, so form feed is not in this list.
    PUTTEXT("\x1c\x1d\x1e\x1f\x0b\a");
    EXPECT_EQ(changedCells(before), std::vector<Changed>{});
}

TEST_F(ScreenTest, TabWritesBlanksInTheCurrentColour) {
    // The row is filled with x in another attribute first, so a tab that only moved the cursor
    // would leave visible traces.
    FASTPUT(std::string(80, 'x'), 3, 1, 0x4E, 0, 1);
    SETCOLOR(15, 1);
    SETCURS(3, 1);
    PUTTEXT("\t");
    // The tab from column 1 overwrites columns 1 to 8. Column 9, where the cursor stops, keeps
    // both its x and its attribute.
    EXPECT_EQ(rowChars(3).substr(0, 9), "        x");
    EXPECT_EQ(SCRATTR(3, 8), 0x1F);
    EXPECT_EQ(SCRATTR(3, 9), 0x4E);
}

TEST_F(ScreenTest, FormFeedClearsTheScrollingAreaAndKeepsTheBottomRow) {
    labelRows();
    SETCOLOR(14, 1);
    SETCURS(10, 10);
    PUTTEXT("\x0c");
    // The numbers 24 and 25 rest on the default size of 25 rows that SetUp restores.
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(rowChars(row), std::string(80, ' ')) << "row " << row;
        EXPECT_EQ(rowAttr(row), 0x1E) << "row " << row;
    }
    EXPECT_EQ(rowChars(25), label(25));
    EXPECT_EQ(rowAttr(25), 25);
}

TEST_F(ScreenTest, BellSoundsOncePerCode) {
    // The bell code and BEEP add to the same counter: two codes and one call make 3.
    PUTTEXT("\a\a");
    BEEP();
    EXPECT_EQ(screen.beepCount, 3);
}

TEST_F(ScreenTest, GlyphCodesAreDrawnInTheCurrentColour) {
    // The explicit length is needed because the text starts with a NUL byte, which would otherwise
    // end it at once.
    const std::string glyphs("\0\x06\x08\x0e\x18\x19\x1a\x1b\x7f\xff", 10);
    SETCOLOR(2, 0);
    SETCURS(6, 1);
    PUTTEXT(glyphs);
    EXPECT_EQ(rowChars(6).substr(0, glyphs.size()), glyphs);
    // The tenth glyph is in column 10, so its attribute shows that the colour held to the end of
    // the text.
    EXPECT_EQ(SCRATTR(6, 10), 0x02);
    EXPECT_EQ(screen.beepCount, 0);
}

// ---- CLREOL ----

TEST_F(ScreenTest, ClreolInColumn80BlanksThatCellWithItsOwnAttribute) {
    FASTPUT("abc", 5, 78, 0x4E, 0, 1);
    // This colour would give 0x21. The blank must keep 0x4E instead, because CLREOL takes the
    // attribute from the cell under the cursor.
    SETCOLOR(1, 2);
    SETCURS(5, 80);
    ScreenModel before = screen;
    CLREOL();
    EXPECT_EQ(changedCells(before), (std::vector<Changed>{{5, 80}}));
    EXPECT_EQ(SCRCHAR(5, 80), ' ');
    EXPECT_EQ(SCRATTR(5, 80), 0x4E);
    expectCursor(5, 80, false);
}

TEST_F(ScreenTest, ClreolPastTheEdgeTakesColumn80) {
    SETCOLOR(15, 1);
    SETCURS(6, 1);
    PUTTEXT(std::string(80, 'x'));
    // Column 80 gets an attribute of its own after the text is written, so the check can tell it
    // from the 0x1F of its neighbours.
    PAINTBOX(6, 80, 6, 80, 0x30, 0, 0);
    // The row is full and a wrap is pending. CLREOL still works on column 80 of this row, and it
    // does not carry out or cancel the wrap.
    CLREOL();
    EXPECT_EQ(rowChars(6), std::string(79, 'x') + " ");
    EXPECT_EQ(SCRATTR(6, 79), 0x1F);
    EXPECT_EQ(SCRATTR(6, 80), 0x30);
    expectCursor(6, 80, true);
}

TEST_F(ScreenTest, ClreolFromMidRowUsesTheAttributeUnderTheCursor) {
    FASTPUT(std::string(80, 'q'), 7, 1, 0x17, 0, 1);
    // Only the cell under the cursor becomes 0x2A. After CLREOL all 71 cells from column 10 to 80
    // must have it, while column 9 keeps 0x17.
    PAINTBOX(7, 10, 7, 10, 0x2A, 0, 1);
    SETCURS(7, 10);
    CLREOL();
    EXPECT_EQ(rowChars(7), std::string(9, 'q') + std::string(71, ' '));
    for (int16_t column = 10; column <= 80; ++column) EXPECT_EQ(SCRATTR(7, column), 0x2A) << column;
    EXPECT_EQ(SCRATTR(7, 9), 0x17);
    EXPECT_EQ(rowChars(8), std::string(80, ' '));
}

// ---- direct access ----

struct FastputCase {
    const char* what;
    // The row count decides where the screen ends: the same text XYZ is cut after row 25 or after
    // row 50.
    int16_t rows;
    Text text;
    int16_t row;
    int16_t column;
    std::vector<Changed> written;  // in order, one per byte of the text that lands
};

// FASTPUT runs from column 80 straight into column 1 of the next row and drops what would pass the
// last cell. XYZ at 25,79 writes X and Y only. A start outside the screen writes nothing and is
// not fatal, unlike SETCURS.
TEST_F(ScreenTest, FastputWritesConsecutiveCellsUpToTheEndOfTheScreen) {
    // clang-format off
    const FastputCase cases[] = {
        {"AB at 3,79", 25, "AB", 3, 79, {{3, 79}, {3, 80}}},
        {"runs on into the next row", 25, "ABC", 3, 79, {{3, 79}, {3, 80}, {4, 1}}},
        {"controls are glyphs", 25, "\a\t\n\r\x0c", 2, 1, {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}},
        {"empty text", 25, "", 3, 79, {}},
        {"stops at the end of 25 rows", 25, "XYZ", 25, 79, {{25, 79}, {25, 80}}},
        {"stops at the end of 50 rows", 50, "XYZ", 50, 79, {{50, 79}, {50, 80}}},
        {"below the screen", 25, "X", 26, 1, {}},
        {"row 0", 25, "X", 0, 1, {}},
        {"column 0", 25, "X", 1, 0, {}},
        {"column 81", 25, "X", 1, 81, {}},
    };
    // clang-format on
    for (const FastputCase& c : cases) {
        SetUp();
        SETROWS(c.rows);
        SETCOLOR(3, 0);
        SETCURS(10, 10);
        // SETROWS clears the screen, so the snapshot must follow it.
        ScreenModel before = screen;
        FASTPUT(c.text, c.row, c.column, 0x5D, 0, 1);
        EXPECT_EQ(changedCells(before), c.written) << c.what;
        // The written cells are listed in the order of the text, so entry i belongs to byte i.
        for (size_t i = 0; i < c.written.size(); ++i) {
            const Cell& cell = screen.cells[c.written[i].row - 1][c.written[i].column - 1];
            // The cast keeps bytes above 127 positive where char is signed.
            EXPECT_EQ(cell.ch, static_cast<uint8_t>(c.text[i])) << c.what << " byte " << i;
            EXPECT_EQ(cell.attr, 0x5D) << c.what << " byte " << i;
        }
        // FASTPUT uses the attribute it is given and leaves cursor, current colour and bell count
        // as they were.
        expectCursor(10, 10, false);
        EXPECT_EQ(screen.colorAttr, 0x03) << c.what;
        EXPECT_EQ(screen.beepCount, 0) << c.what;
    }
}

struct PaintCase {
    const char* what;
    // The corners are 1-based and inclusive, so equal corners mean one cell and a bottom above the
    // top means none.
    int16_t top, left, bottom, right;
    std::vector<Changed> painted;
};

TEST_F(ScreenTest, PaintboxSetsAttributesAndKeepsCharacters) {
    // clang-format off
    const PaintCase cases[] = {
        {"one cell", 5, 10, 5, 10, {{5, 10}}},
        {"rectangle", 2, 3, 3, 5, {{2, 3}, {2, 4}, {2, 5}, {3, 3}, {3, 4}, {3, 5}}},
        {"inverted rows", 5, 10, 4, 10, {}},
        {"inverted columns", 5, 10, 5, 9, {}},
        {"cut at the screen's edge", 24, 79, 30, 90, {{24, 79}, {24, 80}, {25, 79}, {25, 80}}},
    };
    // clang-format on
    for (const PaintCase& c : cases) {
        SetUp();
        // The labels give known characters to compare with, and attributes 1 to 25, none of which
        // is 0x70. So every painted cell counts as changed.
        labelRows();
        ScreenModel before = screen;
        PAINTBOX(c.top, c.left, c.bottom, c.right, 0x70, 0, 0);
        EXPECT_EQ(changedCells(before), c.painted) << c.what;
        for (const Changed& at : c.painted) {
            EXPECT_EQ(SCRATTR(at.row, at.column), 0x70) << c.what << " " << at;
            EXPECT_EQ(SCRCHAR(at.row, at.column), label(at.row)[at.column - 1]) << c.what;
        }
    }
}

TEST_F(ScreenTest, ScreenReadsGiveBytesUnsignedAndCharacterZeroAsBlank) {
    FASTPUT(std::string("\0\xff", 2), 4, 4, 0x9E, 0, 1);
    SETCURS(2, 2);
    EXPECT_EQ(SCRCHAR(4, 4), 32);
    EXPECT_EQ(SCRATTR(4, 4), 0x9E);
    EXPECT_EQ(SCRCHAR(4, 5), 255);
    // The cell itself still holds 0. Only the answer of SCRCHAR turns it into 32, the blank.
    EXPECT_EQ(screen.cells[3][3].ch, 0);
    expectCursor(2, 2, false);
}

// ---- adapter and font ----

TEST_F(ScreenTest, AdapterAnswersFollowTheTerminalsRows) {
    // The answers are -1 for yes and 0 for no. The cases sit on both sides of the limits: 43
    // terminal rows are enough for HASEGA, and 50 for HASVGA.
    const struct {
        int16_t termRows;
        int16_t ega;
        int16_t vga;
    } cases[] = {{24, 0, 0},  {25, 0, 0},   {42, 0, 0},  {43, -1, 0},
                 {49, -1, 0}, {50, -1, -1}, {60, -1, -1}};
    for (const auto& c : cases) {
        // The answer is worked out from the row count at the time of the call, so the loop can
        // change it without a new SetUp.
        terminal.termRows = c.termRows;
        EXPECT_EQ(HASEGA(), c.ega) << c.termRows << " terminal rows";
        EXPECT_EQ(HASVGA(), c.vga) << c.termRows << " terminal rows";
    }
}

TEST_F(ScreenTest, LoadedGlyphsStayUntilRomfont) {
    std::string bitmap;
    // Sixteen different bytes, 0xF0 to 0xFF, so a lost or swapped row of the glyph would show.
    for (int i = 0; i < 16; ++i) bitmap += static_cast<char>(0xF0 + i);
    LOADGLYPH(221, bitmap);
    // A bitmap shorter than 16 bytes is accepted, and the 14 missing rows are 0.
    LOADGLYPH(255, "\x81\x42");
    LOADGLYPH(256, bitmap);  // no such character: nothing loaded, nothing overwritten
    LOADGLYPH(-1, bitmap);

    EXPECT_TRUE(screen.glyphLoaded[221]);
    EXPECT_EQ(std::string(screen.glyphs[221], screen.glyphs[221] + 16), bitmap);
    EXPECT_TRUE(screen.glyphLoaded[255]);
    EXPECT_EQ(std::string(screen.glyphs[255], screen.glyphs[255] + 16),
              std::string("\x81\x42") + std::string(14, '\0'));
    // Counting all flags shows that codes 256 and -1 left no mark on any other character.
    int loaded = 0;
    for (bool one : screen.glyphLoaded) loaded += one;
    EXPECT_EQ(loaded, 2);

    ROMFONT();
    EXPECT_FALSE(screen.glyphLoaded[221]);
    EXPECT_FALSE(screen.glyphLoaded[255]);
    // This byte was 0xF0, so ROMFONT clears the bitmap as well as the flag.
    EXPECT_EQ(screen.glyphs[221][0], 0);
}

// ---- keyboard ----

TEST_F(ScreenTest, GetkeyHandsOutTheQueueInOrderThenNothing) {
    // One queue entry is one whole key, and a function key is two bytes: NUL and a scan code. The
    // length is given because of the NUL.
    const Text f1("\0;", 2);
    screen.pendingKeys = {"a", f1, "\x1b"};
    EXPECT_EQ(GETKEY(), "a");
    EXPECT_EQ(GETKEY(), f1);
    EXPECT_EQ(GETKEY(), "\x1b");
    // An empty queue gives the empty text, and asking again gives the same answer.
    EXPECT_EQ(GETKEY(), "");
    EXPECT_EQ(GETKEY(), "");
    EXPECT_TRUE(screen.pendingKeys.empty());
}

TEST_F(ScreenTest, KeyCodeOfTable) {
    // A one-byte key gives its value from 0 to 255. A key that starts with NUL gives its second
    // byte negated, so the two kinds cannot be confused: ; is 59 and F1 becomes -59. No key is 0.
    const struct {
        Text key;
        int16_t code;
    } cases[] = {
        {"", 0},
        {"a", 97},
        {"\x1b", 27},
        {"\xe9", 233},
        {"\xff", 255},
        {Text("\0;", 2), -59},      // F1
        {Text("\0\x0f", 2), -15},   // Shift-Tab
        {Text("\0H", 2), -72},      // Up
        {Text("\0S", 2), -83},      // Del
        {Text("\0\x85", 2), -133},  // F11: a scan code above 127 stays positive before the minus
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyCodeOf(c.key), c.code) << "key of length " << c.key.size();
}

// ---- what is fatal ----

using ScreenDeathTest = ScreenTest;

// EXPECT_EXIT searches for this text in what the ending process writes to standard error.
const char* const illegal = "Illegal function call";

TEST_F(ScreenDeathTest, SetcursOffTheScreen) {
    // The limits are those of the default 25 rows, one step outside each edge. EXPECT_EXIT makes
    // the call in a child process, so the screen of the test itself stays as it was.
    const std::tuple<int16_t, int16_t> cells[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}};
    for (auto [row, column] : cells)
        EXPECT_EXIT(SETCURS(row, column), ::testing::ExitedWithCode(255), illegal)
            << "SETCURS(" << row << ", " << column << ")";
    SETROWS(50);
    // This must pass without ending the program: the row limit follows SETROWS, and only row 51 is
    // now outside.
    SETCURS(50, 80);
    EXPECT_EXIT(SETCURS(51, 1), ::testing::ExitedWithCode(255), illegal);
}

TEST_F(ScreenDeathTest, ScreenReadsOffTheScreen) {
    // Reads are strict about their position, while FASTPUT and PAINTBOX quietly skip cells outside
    // the screen.
    const std::tuple<int16_t, int16_t> cells[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}};
    for (auto [row, column] : cells) {
        EXPECT_EXIT(SCRCHAR(row, column), ::testing::ExitedWithCode(255), illegal)
            << "SCRCHAR(" << row << ", " << column << ")";
        EXPECT_EXIT(SCRATTR(row, column), ::testing::ExitedWithCode(255), illegal)
            << "SCRATTR(" << row << ", " << column << ")";
    }
}

TEST_F(ScreenDeathTest, SetcolorOutsideItsRanges) {
    const std::tuple<int16_t, int16_t> pairs[] = {{32, 0}, {-1, 0}, {0, 16}, {0, -1}};
    for (auto [fg, bg] : pairs)
        EXPECT_EXIT(SETCOLOR(fg, bg), ::testing::ExitedWithCode(255), illegal)
            << "SETCOLOR(" << fg << ", " << bg << ")";
    // The highest allowed pair is accepted: blink 0x80, background 15 cut to 7 as 0x70, and
    // foreground 0x0F make 0xFF.
    SETCOLOR(31, 15);
    EXPECT_EQ(screen.colorAttr, 0xFF);
}

TEST_F(ScreenDeathTest, SetrowsWithAnUnknownCount) {
    // These are mostly neighbours of the valid 25, 43 and 50, so a range check in place of an
    // exact match would fail here.
    for (int16_t rows : std::initializer_list<int16_t>{0, 24, 26, 42, 49, 51, -25})
        EXPECT_EXIT(SETROWS(rows), ::testing::ExitedWithCode(255), illegal)
            << "SETROWS(" << rows << ")";
}

}  // namespace
}  // namespace zelo
