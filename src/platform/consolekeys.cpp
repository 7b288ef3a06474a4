// The console's key and mouse records in the PC BIOS's terms. Policy: the named keys (arrows,
// the six above them, F1-F12, Shift-Tab, the keypad's) are found by virtual-key code in a
// table and given the enhanced keyboard's codes from the same table the terminal decoder uses;
// a grey key and its keypad twin differ only with Alt, which on the keypad enters a character
// code. Every other key is its typed character in CP437, or with Alt its BIOS Alt code from
// the hardware scan code.
#include "platform/consolekeys.h"

#include <iterator>

#include "bytes/cp437.h"
#include "platform/keycode.h"

namespace zelo {

namespace {

using K = NamedKey;
using M = KeyModifier;

// Where a virtual key lies on the keyboard: the grey block (the record says "enhanced"), the
// numeric keypad, or either.
enum class Place : uint8_t { Any, Grey, Keypad };

struct VirtualKey {
    uint16_t code;
    Place place;
    NamedKey key;
};

// The virtual-key codes of winuser.h.
// clang-format off
constexpr VirtualKey namedKeys[] = {
    {0x26, Place::Any, K::Up},       {0x28, Place::Any, K::Down},     {0x25, Place::Any, K::Left},
    {0x27, Place::Any, K::Right},    {0x24, Place::Any, K::Home},     {0x23, Place::Any, K::End},
    {0x21, Place::Any, K::PageUp},   {0x22, Place::Any, K::PageDown}, {0x2D, Place::Any, K::Insert},
    {0x2E, Place::Any, K::Delete},
    {0x70, Place::Any, K::F1},  {0x71, Place::Any, K::F2},  {0x72, Place::Any, K::F3},
    {0x73, Place::Any, K::F4},  {0x74, Place::Any, K::F5},  {0x75, Place::Any, K::F6},
    {0x76, Place::Any, K::F7},  {0x77, Place::Any, K::F8},  {0x78, Place::Any, K::F9},
    {0x79, Place::Any, K::F10}, {0x7A, Place::Any, K::F11}, {0x7B, Place::Any, K::F12},
    {0x60, Place::Keypad, K::Keypad0}, {0x61, Place::Keypad, K::Keypad1},
    {0x62, Place::Keypad, K::Keypad2}, {0x63, Place::Keypad, K::Keypad3},
    {0x64, Place::Keypad, K::Keypad4}, {0x65, Place::Keypad, K::Keypad5},
    {0x66, Place::Keypad, K::Keypad6}, {0x67, Place::Keypad, K::Keypad7},
    {0x68, Place::Keypad, K::Keypad8}, {0x69, Place::Keypad, K::Keypad9},
    {0x6A, Place::Any, K::KeypadStar}, {0x6B, Place::Any, K::KeypadPlus},
    {0x6D, Place::Any, K::KeypadMinus}, {0x6E, Place::Keypad, K::KeypadDot},
    {0x6F, Place::Grey, K::KeypadSlash}, {0x0D, Place::Grey, K::KeypadEnter},
};
// clang-format on

constexpr uint16_t VkTab = 0x09, VkEscape = 0x1B, VkMenu = 0x12;
constexpr uint16_t VkDigit0 = 0x30, VkDigit9 = 0x39, VkMinus = 0xBD, VkEquals = 0xBB;
constexpr uint8_t BackTabScan = 15, EscapeScan = 1;
constexpr uint8_t AltDigit1 = 120, AltDigit0 = 129, AltMinus = 130, AltEquals = 131;
constexpr char Escape = 0x1B;
constexpr char CtrlC = 0x03;

bool has(uint32_t state, uint32_t bits) { return (state & bits) != 0; }
bool ctrlHeld(uint32_t state) { return has(state, console::LeftCtrl | console::RightCtrl); }
bool altHeld(uint32_t state) { return has(state, console::LeftAlt | console::RightAlt); }

// Several held at once count as the strongest, as in the terminal decoder.
KeyModifier modifierOf(uint32_t state) {
    if (ctrlHeld(state)) return M::Ctrl;
    if (altHeld(state)) return M::Alt;
    return has(state, console::Shift) ? M::Shift : M::None;
}

const VirtualKey* namedKeyOf(const ConsoleKey& key) {
    const bool grey = has(key.controlKeys, console::Enhanced);
    for (const VirtualKey& entry : namedKeys) {
        if (entry.code != key.virtualKey) continue;
        if (entry.place == Place::Any || (entry.place == Place::Grey) == grey) return &entry;
    }
    return nullptr;
}

std::string scanText(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// With Alt, the keypad's keys that stand for digits (whatever NumLock says) enter a character
// code, which arrives with the release of Alt: the key itself gives nothing.
bool entersCharacterCode(const ConsoleKey& key, const VirtualKey& named) {
    if (!altHeld(key.controlKeys) || ctrlHeld(key.controlKeys)) return false;
    if (named.place == Place::Keypad) return named.key != K::KeypadDot;
    const bool cursorBlock = named.key <= K::Delete;
    return cursorBlock && !has(key.controlKeys, console::Enhanced);
}

std::string namedKeyText(const ConsoleKey& key, const VirtualKey& named) {
    if (entersCharacterCode(key, named)) return "";
    return keyTextOf(named.key, modifierOf(key.controlKeys));
}

// The BIOS's Alt codes: the digit row and its two neighbours have codes of their own, every
// other key gives its scan code.
uint8_t altCodeOf(const ConsoleKey& key) {
    if (key.virtualKey >= VkDigit0 + 1 && key.virtualKey <= VkDigit9)
        return static_cast<uint8_t>(AltDigit1 + key.virtualKey - VkDigit0 - 1);
    if (key.virtualKey == VkDigit0) return AltDigit0;
    if (key.virtualKey == VkMinus) return AltMinus;
    if (key.virtualKey == VkEquals) return AltEquals;
    return static_cast<uint8_t>(key.scanCode <= 0xFF ? key.scanCode : 0);
}

// A typed character in the code page; one it has no glyph for is the NoGlyph key, which the
// readers refuse with the bell. Ctrl-C is the Esc key and Ctrl-2 (NUL) has a scan code, as
// from a terminal.
std::string typedText(uint16_t character) {
    if (character == 0) return scanText(3);
    if (character == CtrlC) return std::string(1, Escape);
    if (character < 0x80) return std::string(1, static_cast<char>(character));
    if (character >= 0xD800 && character <= 0xDFFF) return "";
    int16_t code = cp437FromUnicode(character);
    if (code < 0) return scanText(static_cast<uint8_t>(-key::NoGlyph));
    return std::string(1, static_cast<char>(code));
}

std::string pressText(const ConsoleKey& key) {
    const uint32_t state = key.controlKeys;
    if (key.virtualKey == VkEscape)
        return altHeld(state) && !ctrlHeld(state) ? scanText(EscapeScan) : std::string(1, Escape);
    if (key.virtualKey == VkTab && has(state, console::Shift) && !ctrlHeld(state))
        return scanText(BackTabScan);
    if (const VirtualKey* named = namedKeyOf(key)) return namedKeyText(key, *named);
    // Ctrl and Alt together with a character is AltGr: the character typed.
    if (altHeld(state) && !(ctrlHeld(state) && key.character != 0)) {
        uint8_t code = altCodeOf(key);
        return code == 0 ? std::string() : scanText(code);
    }
    if (key.character == 0 && !(ctrlHeld(state) && key.virtualKey == '2')) return "";
    return typedText(key.character);
}

}  // namespace

std::string consoleKeyText(const ConsoleKey& key) {
    if (key.down) return pressText(key);
    if (key.virtualKey == VkMenu && key.character != 0) return typedText(key.character);
    return "";
}

namespace {

constexpr uint32_t LeftButton = 0x0001, RightButton = 0x0002;
constexpr uint32_t MouseMoved = 0x0001, MouseWheeled = 0x0004;
// xterm's button codes (keys.h): 0 left, 2 right, 32 motion, 64 and 65 the wheel up and down.
constexpr int16_t XtermLeft = 0, XtermRight = 2, XtermMotion = 32, XtermWheelUp = 64,
                  XtermWheelDown = 65;

MouseReport reportOf(const ConsoleMouse& event, int16_t button, bool press) {
    return MouseReport{button, press, event.column, event.row};
}

}  // namespace

std::vector<MouseReport> consoleMouseReports(uint32_t heldBefore, const ConsoleMouse& event) {
    std::vector<MouseReport> reports;
    if (has(event.flags, MouseWheeled)) {
        // The high word is the turn: positive away from the user.
        const auto delta = static_cast<int16_t>(event.buttons >> 16);
        if (delta != 0)
            reports.push_back(reportOf(event, delta > 0 ? XtermWheelUp : XtermWheelDown, true));
        return reports;
    }
    const struct {
        uint32_t bit;
        int16_t button;
    } buttons[] = {{LeftButton, XtermLeft}, {RightButton, XtermRight}};
    for (const auto& b : buttons) {
        const bool now = has(event.buttons, b.bit), before = has(heldBefore, b.bit);
        if (now != before) reports.push_back(reportOf(event, b.button, now));
    }
    if (reports.empty() && has(event.flags, MouseMoved))
        reports.push_back(reportOf(event, XtermMotion, true));
    return reports;
}

}  // namespace zelo
