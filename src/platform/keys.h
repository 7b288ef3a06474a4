// The key decoder: what the terminal sends, turned into GETKEY's key texts (one character, or
// NUL and the DOS scan code) and into mouse reports. Its state lives in a record, so a
// sequence split across two reads resumes where it stopped; what it knows lives in tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/dosstate.h"

namespace zelo {

// How long the start of a sequence waits for the rest: after that a lone ESC is the Esc key,
// ESC and a letter held back are Alt and the letter, and anything else held back is dropped.
constexpr int32_t KeyWaitMs = 50;

// The keys a terminal sends as sequences. The keypad entries are the application keypad,
// which sends sequences for keys that stand for plain characters.
enum class NamedKey : uint8_t {
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    BackTab,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadEnter,
    KeypadPlus,
    KeypadMinus,
    KeypadStar,
    KeypadSlash,
    KeypadDot,
    KeypadComma,
    KeypadEqual,
};

// Several modifiers held at once count as the strongest: Ctrl, then Alt, then Shift.
enum class KeyModifier : uint8_t { None, Shift, Ctrl, Alt };

// One key string: the bytes a terminal sends for a key.
struct KeySequence {
    std::string bytes;
    NamedKey key;
    KeyModifier modifier;
};

// The running terminal's own key strings (from terminfo); they are matched before the
// built-in xterm, VT220, rxvt and Linux-console strings.
extern std::vector<KeySequence> terminalKeys;

// The terminfo capabilities that hold key strings, and the key each one stands for.
struct TerminfoKey {
    const char* capability;
    NamedKey key;
    KeyModifier modifier;
};
extern const TerminfoKey terminfoKeys[];
extern const size_t terminfoKeyCount;

// A mouse report as the terminal sent it: the xterm button code (low two bits the button,
// 32 motion, 64 wheel), press or release, and the terminal cell, 1-based.
struct MouseReport {
    int16_t button = 0;
    bool press = false;
    int16_t column = 1;
    int16_t row = 1;
};

// The terminal's answer to a mode request (DECRQM): DECRPM, CSI ? mode ; value $ y, where the
// value is 0 for a mode it does not know, 1 set, 2 reset, 3 permanently set, 4 permanently
// reset.
struct ModeReport {
    int mode = 0;
    int value = 0;
};

struct KeyDecoder {
    std::string pending;               // the start of a sequence that is not complete yet
    int32_t idleMs = 0;                // how long pending has waited for its next byte
    std::deque<std::string> keys;      // decoded key texts not yet handed on
    std::vector<MouseReport> reports;  // decoded mouse reports not yet handed on
    std::vector<ModeReport> modes;     // answers to mode requests not yet handed on
};

// A character U+0080-U+00FF is what a terminal that sends Alt as the eighth bit sends for Alt
// and a key (xterm's eightBitInput: Alt-M as U+00ED), and also a typed accented letter. The
// decoder leaves the choice to whoever reads the key: the character's key text is
// EightBitMark and its Latin-1 byte until keyAsRead decides. No key has scan code 0.
inline constexpr char EightBitMark[] = {'\0', '\0'};

// A key text as its reader takes it. The eighth-bit form of a character U+0080-U+00FF is Alt
// and the character less 80h when altFromEightBit (a command is read, and the terminal has not
// confirmed that it sends Alt as ESC and the key), where that is an Alt key; otherwise it is
// the character (in CP437, or NoGlyph). Every other key text stays as it is.
std::string keyAsRead(const std::string& key, bool altFromEightBit);

extern KeyDecoder keyDecoder;

// Decodes what arrived; a sequence cut off at the end is held in pending for the next bytes.
void keysFeed(KeyDecoder& decoder, const std::string& bytes);

// Time passed with no byte arriving; once pending has waited KeyWaitMs it is resolved.
void keysTimePassed(KeyDecoder& decoder, int32_t ms);

// Milliseconds until pending is resolved; -1 when nothing is pending.
int32_t keysWaitLeft(const KeyDecoder& decoder);

// The DOS scan code of a key with a modifier (an enhanced keyboard's codes); 0 for the
// keypad keys, which give characters.
uint8_t scanCodeOf(NamedKey key, KeyModifier modifier);

// The key text of a key with a modifier: NUL and the scan code, or the keypad's character.
std::string keyTextOf(NamedKey key, KeyModifier modifier);

// A report applied to the driver's pointer and press counts: the terminal cell maps back to
// the model's cell (geometry.h), the pointer goes inside that cell, clamped to
// the limits; a press of button 0 counts left, of button 2 right, and a turn of the wheel
// counts a notch up or down, never a press.
void mouseApply(MouseState& state, const MouseReport& report, int16_t termRows, int16_t modelRows);

}  // namespace zelo
