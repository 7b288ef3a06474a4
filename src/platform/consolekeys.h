// The Windows console's input records as the PC BIOS would have given them: a key record (its
// virtual-key code, hardware scan code, typed character and the state of the shift keys)
// turned into GETKEY's key text, and a mouse record into the reports the driver's pointer takes.
// Plain data in, plain data out: the tables are tested on any host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace zelo {

// dwControlKeyState's bits.
namespace console {
constexpr uint32_t RightAlt = 0x0001, LeftAlt = 0x0002, RightCtrl = 0x0004, LeftCtrl = 0x0008,
                   Shift = 0x0010, NumLock = 0x0020, Enhanced = 0x0100;
}  // namespace console

// A KEY_EVENT_RECORD's fields.
struct ConsoleKey {
    bool down = true;
    uint16_t virtualKey = 0;
    uint16_t scanCode = 0;
    uint16_t character = 0;  // the UTF-16 unit typed, 0 for none
    uint32_t controlKeys = 0;
};

// The key text of one press: one CP437 character, or NUL and the scan code; empty when the
// record gives no key (a release, a shift key alone, a surrogate half). The release of Alt
// that ends an Alt-keypad entry carries the character entered, which is its key.
std::string consoleKeyText(const ConsoleKey& key);

// A MOUSE_EVENT_RECORD's fields, the position made a 1-based cell of the console window.
struct ConsoleMouse {
    uint32_t buttons = 0;  // dwButtonState; a wheel turn's delta in the high word
    uint32_t flags = 0;    // dwEventFlags
    int16_t column = 1, row = 1;
};

// The xterm-style reports (keys.h) of one mouse record, given the buttons held before it:
// presses and releases of the left and right buttons, a motion, a wheel notch.
std::vector<MouseReport> consoleMouseReports(uint32_t heldBefore, const ConsoleMouse& event);

}  // namespace zelo
