// The KeyCodes: what GETKEY's key texts stand for, one number per key. A one-character text is
// its character's code, an extended key (NUL and the DOS scan code) is minus the scan code.
// Every key that ZELO binds or a test presses is named here, once.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

namespace key {

enum Code : int16_t {
    NoKey = 0,
    CtrlF = 6,
    Backspace = 8,
    Tab = 9,
    Enter = 13,
    CtrlP = 16,
    CtrlZ = 26,
    Esc = 27,
    ShiftTab = -15,
    AltE = -18,
    AltR = -19,
    AltU = -22,
    AltP = -25,
    AltD = -32,
    AltG = -34,
    AltJ = -36,
    AltC = -46,
    AltB = -48,
    AltM = -50,
    F1 = -59,
    F2 = -60,
    F3 = -61,
    F9 = -67,
    Home = -71,
    Up = -72,
    PgUp = -73,
    Left = -75,
    Right = -77,
    End = -79,
    Down = -80,
    PgDn = -81,
    Ins = -82,
    Del = -83,
    CtrlLeft = -115,
    CtrlRight = -116,
    CtrlPgDn = -118,
    CtrlPgUp = -132,
    // A character typed that the display's code page has no glyph for: no key of the
    // keyboard has this scan code, so every routine that reads keys can refuse it.
    NoGlyph = -255,
};

}  // namespace key

// The KeyCode of a key text: minus the scan code for two characters, the code for one, 0 for none.
int16_t keyCodeOf(const Text& key);

// The key text of a KeyCode, as GETKEY hands it out: the character, or NUL and the scan code.
Text keyTextOfCode(int16_t code);

}  // namespace zelo
