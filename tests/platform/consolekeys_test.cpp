// The console's records in the BIOS's terms, as tables: a key record (virtual key, hardware
// scan code, typed character, shift state) and the key text it must give; a mouse record and
// the reports it must give.
#include "platform/consolekeys.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zelo {
namespace {

// Key texts as a readable word: "Sxx" for a scan code, the character's code otherwise, "-" for none.
std::string show(const std::string& key) {
    if (key.empty()) return "-";
    std::ostringstream out;
    // A two-byte text that starts with NUL carries a scan code in its second byte, so NUL and 0x1E
    // read "S30". The cast keeps codes from 128 up positive: where char is signed, the 129 of
    // Alt-0 would otherwise print as -127.
    if (key.size() == 2 && key[0] == '\0') {
        out << 'S' << int(static_cast<unsigned char>(key[1]));
    } else {
        // Going through unsigned char makes byte 0x82 print as 130 rather than -126 where char is
        // signed.
        for (unsigned char c : key) out << int(c);
    }
    return out.str();
}

// AltGr sets the right Alt and left Ctrl bits together. The rows hold the two meanings apart:
// AltGr with a typed '@' must give that character, 64, while left Alt with Ctrl on an arrow key
// must give the Ctrl code, S115.
constexpr uint32_t Shift = console::Shift, Ctrl = console::LeftCtrl, Alt = console::LeftAlt,
                   AltGr = console::RightAlt | console::LeftCtrl, Grey = console::Enhanced,
                   NumLock = console::NumLock;

// One key press and its expected text. The character is a single 16-bit unit, so a character above
// 0xFFFF can only come as two halves, and the row with 0xD83D expects no text for one half. Grey
// in the state is all that separates the grey Home from the keypad's: with Alt, the first gives
// S151 and the second nothing.
struct KeyCase {
    const char* name;
    uint16_t virtualKey, scanCode, character;
    uint32_t state;
    // Written in the notation of show(), not as raw bytes: "S255" stands for NUL followed by 0xFF.
    const char* key;
};

// clang-format off
const KeyCase keyCases[] = {
    {"a",                   0x41, 0x1E, 'a', 0, "97"},
    {"Shift-A",             0x41, 0x1E, 'A', Shift, "65"},
    {"Ctrl-A",              0x41, 0x1E, 1, Ctrl, "1"},
    {"Alt-A",               0x41, 0x1E, 'a', Alt, "S30"},
    {"Alt-M",               0x4D, 0x32, 'm', Alt, "S50"},
    {"Alt-1",               0x31, 0x02, '1', Alt, "S120"},
    {"Alt-0",               0x30, 0x0B, '0', Alt, "S129"},
    {"Alt-minus",           0xBD, 0x0C, '-', Alt, "S130"},
    {"Alt-equals",          0xBB, 0x0D, '=', Alt, "S131"},
    {"Alt-Backspace",       0x08, 0x0E, 8, Alt, "S14"},
    {"Alt-Enter",           0x0D, 0x1C, 13, Alt, "S28"},
    {"AltGr-q is @",        0x51, 0x10, '@', AltGr, "64"},
    {"e acute",             0xDE, 0x28, 0xE9, 0, "130"},
    {"a char without glyph", 0x41, 0x1E, 0x0416, 0, "S255"},
    {"a surrogate half",    0x41, 0x1E, 0xD83D, 0, "-"},
    {"Ctrl-C is Esc",       0x43, 0x2E, 3, Ctrl, "27"},
    {"Ctrl-2 is NUL",       0x32, 0x03, 0, Ctrl, "S3"},
    {"Esc, character 0",    0x1B, 0x01, 0, 0, "27"},
    {"Alt-Esc",             0x1B, 0x01, 0, Alt, "S1"},
    {"Enter",               0x0D, 0x1C, 13, 0, "13"},
    {"keypad Enter",        0x0D, 0x1C, 13, Grey, "13"},
    {"Tab",                 0x09, 0x0F, 9, 0, "9"},
    {"Shift-Tab",           0x09, 0x0F, 9, Shift, "S15"},
    {"Shift alone",         0x10, 0x2A, 0, Shift, "-"},
    {"grey Up",             0x26, 0x48, 0, Grey, "S72"},
    {"keypad Up",           0x26, 0x48, 0, 0, "S72"},
    {"grey Home",           0x24, 0x47, 0, Grey, "S71"},
    {"grey End",            0x23, 0x4F, 0, Grey, "S79"},
    {"PgDn",                0x22, 0x51, 0, Grey, "S81"},
    {"Ctrl-Left",           0x25, 0x4B, 0, Ctrl | Grey, "S115"},
    {"Ctrl-Right",          0x27, 0x4D, 0, Ctrl | Grey, "S116"},
    {"Ctrl-PgUp",           0x21, 0x49, 0, Ctrl | Grey, "S132"},
    {"Ctrl-PgDn",           0x22, 0x51, 0, Ctrl | Grey, "S118"},
    {"Ctrl-Home",           0x24, 0x47, 0, Ctrl | Grey, "S119"},
    {"Ctrl-keypad Left",    0x25, 0x4B, 0, Ctrl, "S115"},
    {"Alt-grey Home",       0x24, 0x47, 0, Alt | Grey, "S151"},
    {"Alt-grey Del",        0x2E, 0x53, 0, Alt | Grey, "S163"},
    {"Alt-keypad Home enters a code", 0x24, 0x47, 0, Alt, "-"},
    {"Alt-keypad 6 enters a code", 0x66, 0x4D, 0, Alt | NumLock, "-"},
    {"keypad 7 with NumLock", 0x67, 0x47, '7', NumLock, "55"},
    {"grey slash",          0x6F, 0x35, '/', Grey, "47"},
    {"keypad star",         0x6A, 0x37, '*', 0, "42"},
    {"F1",                  0x70, 0x3B, 0, 0, "S59"},
    {"F10",                 0x79, 0x44, 0, 0, "S68"},
    {"Shift-F1",            0x70, 0x3B, 0, Shift, "S84"},
    {"Ctrl-F1",             0x70, 0x3B, 0, Ctrl, "S94"},
    {"Alt-F1",              0x70, 0x3B, 0, Alt, "S104"},
    {"F11",                 0x7A, 0x57, 0, 0, "S133"},
    {"Shift-F12",           0x7B, 0x58, 0, Shift, "S136"},
    {"Ctrl-F12",            0x7B, 0x58, 0, Ctrl, "S138"},
    {"Alt-F12",             0x7B, 0x58, 0, Alt, "S140"},
    {"Ctrl-Alt-Left is Ctrl", 0x25, 0x4B, 0, Ctrl | Alt | Grey, "S115"},
};
// clang-format on

TEST(ConsoleKeys, PressesGiveTheBiosKeyTexts) {
    for (const KeyCase& c : keyCases) {
        // The leading true marks a press; the test for releases passes false there.
        ConsoleKey key{true, c.virtualKey, c.scanCode, c.character, c.state};
        // EXPECT_EQ does not stop the loop, so one run reports every failing row by its name.
        EXPECT_EQ(show(consoleKeyText(key)), c.key) << c.name;
    }
}

// This is the other half of the two "enters a code" rows above: the keypad digits give nothing
// while Alt is held, and the finished character comes with the release of Alt, virtual key 0x12.
// The character 0xE9 then becomes its code-page value, 130. A release of another key gives nothing
// even when its record holds a character.
TEST(ConsoleKeys, ReleasesGiveNothingButTheCharacterOfAnAltKeypadEntry) {
    EXPECT_EQ(show(consoleKeyText({false, 0x41, 0x1E, 'a', 0})), "-");
    EXPECT_EQ(show(consoleKeyText({false, 0x12, 0x38, 0xE9, 0})), "130") << "Alt-0233 entered";
    EXPECT_EQ(show(consoleKeyText({false, 0x12, 0x38, 0, 0})), "-") << "Alt alone";
}

// Each report ends in a blank, so the expected strings do too, and an empty list gives an empty
// string.
std::string show(const std::vector<MouseReport>& reports) {
    std::ostringstream out;
    for (const MouseReport& r : reports)
        out << r.button << (r.press ? "p" : "r") << '@' << r.row << ',' << r.column << ' ';
    return out.str();
}

// The reports follow from comparing the buttons held before with those in the event: going from
// Left to Left and Right reports button 2 alone, and going from Left to none reports a release of
// button 0. Motion with the left button held reports 32, which is 32 added to button 0.
TEST(ConsoleMouse, ButtonChangesMotionAndWheelBecomeReports) {
    // Left and Right are bits of the event's first field, Moved and Wheeled values of its second,
    // so Left and Moved can both be 1.
    constexpr uint32_t Left = 1, Right = 2, Moved = 1, Wheeled = 4;
    struct Case {
        const char* name;
        uint32_t before;
        // In order: buttons, event flags, column, row; the reports put the row first, so 10, 5
        // becomes "5,10". For the wheel, the upper 16 bits of the first field are a signed
        // distance: 0x0078 is 120 and gives button 64, 0xFF88 is -120 and gives 65.
        ConsoleMouse event;
        const char* reports;
    };
    // clang-format off
    const Case cases[] = {
        {"left press", 0, {Left, 0, 10, 5}, "0p@5,10 "},
        {"left release", Left, {0, 0, 10, 5}, "0r@5,10 "},
        {"right press while left held", Left, {Left | Right, 0, 3, 2}, "2p@2,3 "},
        {"motion with the button held", Left, {Left, Moved, 4, 2}, "32p@2,4 "},
        {"wheel away from the user", 0, {0x00780000, Wheeled, 1, 1}, "64p@1,1 "},
        {"wheel toward the user", 0, {0xFF880000, Wheeled, 1, 1}, "65p@1,1 "},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(show(consoleMouseReports(c.before, c.event)), c.reports) << c.name;
}

}  // namespace
}  // namespace zelo
