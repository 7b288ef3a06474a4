// EDITLINE and DRAWCURS on the screen model, with the keys put into the key queue: overwrite
// and insert, the deleting keys, the result without trailing blanks, Esc, the block cursor and
// the mouse pointer around the call.
#include "dialogs/editline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fixtures/dos_keys.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "shared/viewstate.h"

namespace zelo {
namespace {

constexpr int16_t FieldColumn = 18;
constexpr int16_t FieldRow = 25;
constexpr int16_t Fg = 15;
constexpr int16_t Bg = 1;
constexpr int16_t FieldAttr = 0x1F;   // white on blue
constexpr int16_t CursorAttr = 0x71;  // blue on white: the field's colours swapped

using namespace fixture::dosKey;

std::string fieldText(int16_t width) {
    std::string text;
    for (int16_t c = FieldColumn; c < FieldColumn + width; ++c)
        text += static_cast<char>(SCRCHAR(FieldRow, c));
    return text;
}

// One letter per cell from column 17 to the field's end and one beyond: f field, c cursor,
// b the bar around the field.
std::string fieldColours(int16_t width) {
    std::string colours;
    for (int16_t c = FieldColumn - 1; c <= FieldColumn + width; ++c) {
        int16_t attr = SCRATTR(FieldRow, c);
        colours += attr == FieldAttr ? 'f' : attr == CursorAttr ? 'c' : attr == 0x4E ? 'b' : '?';
    }
    return colours;
}

class EditLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SETROWS(25);
        viewState = ViewState{};
        mouse = MouseState{};
        screen.pendingKeys.clear();
        SETCOLOR(14, 4);  // the row around the field: yellow on red
        SETCURS(FieldRow, 1);
        PUTTEXT(std::string(80, '='));
    }

    // The keys, then an Esc that only a field that failed to end would read.
    std::string edit(const std::vector<std::string>& keys, int16_t width = 5,
                     const std::string& initial = "") {
        for (const std::string& key : keys) screen.pendingKeys.push_back(key);
        screen.pendingKeys.push_back(Esc);
        std::string result = EDITLINE(FieldColumn, FieldRow, initial, width, Fg, Bg);
        EXPECT_EQ(screen.pendingKeys.size(), 1u) << "the field read past the key that ends it";
        screen.pendingKeys.clear();
        return result;
    }
};

TEST_F(EditLineTest, EditingKeys) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::string result;
        std::string field;  // what the field shows afterwards
    };
    const std::vector<std::string> abcdeOnSecond = {"A", "B", "C", "D", "E", Left, Left, Left};
    std::vector<std::string> insertX = abcdeOnSecond;
    insertX.insert(insertX.end(), {Ins, "X", "Y", Enter});
    std::vector<std::string> insertTwice = abcdeOnSecond;
    insertTwice.insert(insertTwice.end(), {Ins, Ins, "X", Enter});
    // clang-format off
    const Case cases[] = {
        {"the last cell takes every further character", {"A", "B", "C", "D", "E", "F", Enter},
         "ABCDF", "ABCDF"},
        {"insert pushes the rest right and loses the last", insertX, "AXYBC", "AXYBC"},
        {"a second Ins leaves insert on", insertTwice, "AXBCD", "AXBCD"},
        {"Del on the last cell blanks it", {"A", "B", "C", "D", "E", Del, Enter}, "ABCD", "ABCD "},
        {"Del in the middle pulls the rest left", {"A", "B", "C", Left, Left, Del, Enter}, "AC",
         "AC   "},
        {"Backspace on the first cell does nothing", {"A", "B", Left, Left, Backspace, "X", Enter},
         "XB", "XB   "},
        {"Backspace removes the character before the cursor",
         {"A", "B", "C", "D", Left, Left, Backspace, "X", Enter}, "AXD", "AXD  "},
        {"Left on the first and Right on the last cell stop",
         {Left, "A", Right, Right, Right, Right, Right, Right, "Z", Enter}, "A   Z", "A   Z"},
        {"a field of blanks gives the empty text", {" ", " ", Enter}, "", "     "},
        {"trailing blanks go, leading blanks stay", {" ", " ", "A", " ", " ", Enter}, "  A",
         "  A  "},
        {"keys that mean nothing are ignored", {"A", F1, "\x01", "\x7f", "B", Enter}, "AB", "AB   "},
        {"characters of the upper half are typed like the others",
         {"c", "a", "f", "\x82", "\xe1", Enter}, "caf\x82\xe1", "caf\x82\xe1"},
        {"the highest code too", {"\xff", "\x80", Enter}, "\xff\x80", "\xff\x80   "},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(edit(c.keys), c.result);
        EXPECT_EQ(fieldText(5), c.field);
        EXPECT_EQ(fieldColours(5), "bfffffb") << "no cursor cell is left behind";
    }
}

// A character typed that the display cannot show is refused with the bell, and the field and
// its cursor stay as they were.
TEST_F(EditLineTest, ACharacterWithoutAGlyphRingsTheBell) {
    int32_t beepsBefore = screen.beepCount;
    EXPECT_EQ(edit({"A", NoGlyph, "B", Enter}), "AB");
    EXPECT_EQ(screen.beepCount - beepsBefore, 1);
    EXPECT_EQ(fieldText(5), "AB   ");
}

TEST_F(EditLineTest, EscGivesBackTheInitialText) {
    EXPECT_EQ(edit({"1", "2", Backspace, Left, Del, Esc}, 5, "42"), "42");
    EXPECT_EQ(edit({Esc}), "");
    EXPECT_EQ(fieldColours(5), "bfffffb");
}

// No caller passes such a text; the cursor then starts on the last cell, not past the field.
TEST_F(EditLineTest, InitialTextAsWideAsTheFieldStartsOnItsLastCell) {
    EXPECT_EQ(edit({"Z", Enter}, 5, "ABCDEFG"), "ABCDZ");
    EXPECT_EQ(edit({"Z", Enter}, 5, "ABCDE"), "ABCDZ");
    EXPECT_EQ(edit({"Z", Enter}, 5, "ABC"), "ABCZ");
    EXPECT_EQ(edit({Enter}, 5, "AB"), "AB");
}

// The block cursor: its cell shows its own character in the field's colours swapped, and a
// move gives the cell left behind its character and colours back.
TEST_F(EditLineTest, BlockCursorSwapsTheColoursOfOneCell) {
    SETCOLOR(Fg, Bg);
    SETCURS(FieldRow, FieldColumn);
    PUTTEXT("ABCDE");
    DRAWCURS(-FieldColumn, -FieldRow, Fg, Bg);
    EXPECT_EQ(fieldColours(5), "bcffffb");
    DRAWCURS(FieldColumn + 2, FieldRow, Fg, Bg);
    EXPECT_EQ(fieldColours(5), "bffcffb");
    EXPECT_EQ(fieldText(5), "ABCDE");
    EXPECT_EQ(screen.colorAttr, FieldAttr) << "the field's colours are current again";

    // A new question leaves the old cell as other output left it; its own first cell gets its
    // colours back when the cursor moves on.
    FASTPUT("XYZ", FieldRow, FieldColumn + 2, 0x4E, 0, 1);
    DRAWCURS(-FieldColumn, -FieldRow, Fg, Bg);
    EXPECT_EQ(fieldColours(5), "bcfbbbb");
    DRAWCURS(FieldColumn + 1, FieldRow, Fg, Bg);
    EXPECT_EQ(fieldColours(5), "bfcbbbb");
}

// A blinking bright foreground is a colour ordinary output accepts; its cursor swaps like
// any other, with the dark form as the background.
TEST_F(EditLineTest, BlinkingBrightFieldColours) {
    SETCOLOR(30, 1);  // blinking yellow on blue
    SETCURS(FieldRow, FieldColumn);
    PUTTEXT("AB");
    DRAWCURS(-FieldColumn, -FieldRow, 30, 1);
    EXPECT_EQ(SCRATTR(FieldRow, FieldColumn), 0x61);  // blue on brown
    EXPECT_EQ(SCRCHAR(FieldRow, FieldColumn), 'A');
}

TEST_F(EditLineTest, PointerFreedPutBackAndShownWhenTheCallEnds) {
    viewState.mouseButtons = 2;
    MSMOVE(7, 30);
    MSHIDE();
    EXPECT_EQ(edit({"4", "2", Enter}), "42");
    int16_t row = 0, column = 0;
    MSSTATE(row, column);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 30);
    EXPECT_TRUE(mouse.visible);
    EXPECT_EQ(mouse.xmin, 1);
    EXPECT_EQ(mouse.xmax, 640);
    EXPECT_EQ(mouse.ymin, 1);
    EXPECT_EQ(mouse.ymax, 200);
}

// Presses made before the question do not accept the field: they are read and thrown away
// as the field opens, while the typed keys keep the pointer from being read again.
TEST_F(EditLineTest, ClicksBeforeTheQuestionDoNotCount) {
    viewState.mouseButtons = 2;
    mouse.leftPresses = 3;
    mouse.rightPresses = 1;
    EXPECT_EQ(edit({"7", Enter}), "7");
    EXPECT_EQ(mouse.leftPresses, 0);
    EXPECT_EQ(mouse.rightPresses, 0);
}

TEST_F(EditLineTest, WithoutAMouseThePointerIsLeftAlone) {
    MSMOVE(7, 30);
    MouseState before = mouse;
    EXPECT_EQ(edit({"1", Left, Enter}), "1");
    EXPECT_EQ(mouse.x, before.x);
    EXPECT_EQ(mouse.y, before.y);
    EXPECT_EQ(mouse.xmax, before.xmax);
}

}  // namespace
}  // namespace zelo
