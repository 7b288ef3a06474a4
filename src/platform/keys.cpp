// The key decoder's tables and its one pass over the bytes. Policy: a sequence is first
// delimited by its grammar (CSI and SS3 up to the final byte, the Linux console's ESC [ [ x,
// the mouse reports), then looked up; a delimited sequence that no table knows is dropped
// whole, so no byte of it ever becomes a key. Typed UTF-8 comes back to CP437.
#include "platform/keys.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "bytes/cp437.h"
#include "platform/geometry.h"
#include "platform/keycode.h"

namespace zelo {

KeyDecoder keyDecoder;
std::vector<KeySequence> terminalKeys;

namespace {

constexpr char Esc = 0x1B;
using K = NamedKey;
using M = KeyModifier;

// The enhanced keyboard's scan codes of each key, plain and with Shift, Ctrl and Alt; the
// keypad keys give a character instead.
struct KeyCodes {
    uint8_t plain, shift, ctrl, alt;
    char character;
};

// clang-format off
constexpr KeyCodes keyCodes[] = {
    {72, 72, 141, 152, 0},  {80, 80, 145, 160, 0},  {75, 75, 115, 155, 0},   // Up Down Left
    {77, 77, 116, 157, 0},  {71, 71, 119, 151, 0},  {79, 79, 117, 159, 0},   // Right Home End
    {73, 73, 132, 153, 0},  {81, 81, 118, 161, 0},                          // PgUp PgDn
    {82, 82, 146, 162, 0},  {83, 83, 147, 163, 0},                          // Ins Del
    {59, 84, 94, 104, 0},   {60, 85, 95, 105, 0},   {61, 86, 96, 106, 0},    // F1-F3
    {62, 87, 97, 107, 0},   {63, 88, 98, 108, 0},   {64, 89, 99, 109, 0},    // F4-F6
    {65, 90, 100, 110, 0},  {66, 91, 101, 111, 0},  {67, 92, 102, 112, 0},   // F7-F9
    {68, 93, 103, 113, 0},  {133, 135, 137, 139, 0}, {134, 136, 138, 140, 0}, // F10-F12
    {15, 15, 15, 15, 0},                                                    // Shift-Tab
    {0, 0, 0, 0, '0'}, {0, 0, 0, 0, '1'}, {0, 0, 0, 0, '2'}, {0, 0, 0, 0, '3'},
    {0, 0, 0, 0, '4'}, {0, 0, 0, 0, '5'}, {0, 0, 0, 0, '6'}, {0, 0, 0, 0, '7'},
    {0, 0, 0, 0, '8'}, {0, 0, 0, 0, '9'}, {0, 0, 0, 0, '\r'}, {0, 0, 0, 0, '+'},
    {0, 0, 0, 0, '-'}, {0, 0, 0, 0, '*'}, {0, 0, 0, 0, '/'}, {0, 0, 0, 0, '.'},
    {0, 0, 0, 0, ','}, {0, 0, 0, 0, '='},
};
// clang-format on
static_assert(std::size(keyCodes) == static_cast<size_t>(K::KeypadEqual) + 1);

struct BuiltinSequence {
    const char* bytes;
    NamedKey key;
    KeyModifier modifier;
};

// The common terminals' key strings. Keys with xterm's modifier parameter (CSI 1;5D) and
// rxvt's modifier finals (CSI 5^) are brought back to these forms before the look-up.
// clang-format off
constexpr BuiltinSequence builtinSequences[] = {
    // xterm and VT220 cursor keys, normal (CSI) and application (SS3) mode
    {"\x1b[A", K::Up, M::None}, {"\x1b[B", K::Down, M::None},
    {"\x1b[C", K::Right, M::None}, {"\x1b[D", K::Left, M::None},
    {"\x1b[H", K::Home, M::None}, {"\x1b[F", K::End, M::None},
    {"\x1bOA", K::Up, M::None}, {"\x1bOB", K::Down, M::None},
    {"\x1bOC", K::Right, M::None}, {"\x1bOD", K::Left, M::None},
    {"\x1bOH", K::Home, M::None}, {"\x1bOF", K::End, M::None},
    // VT220 editing keys; 1 and 4 are the Linux console's Home and End, 7 and 8 rxvt's
    {"\x1b[1~", K::Home, M::None}, {"\x1b[2~", K::Insert, M::None},
    {"\x1b[3~", K::Delete, M::None}, {"\x1b[4~", K::End, M::None},
    {"\x1b[5~", K::PageUp, M::None}, {"\x1b[6~", K::PageDown, M::None},
    {"\x1b[7~", K::Home, M::None}, {"\x1b[8~", K::End, M::None},
    // function keys: xterm SS3 P-S, VT220 CSI n~, the Linux console's CSI [ A-E
    {"\x1bOP", K::F1, M::None}, {"\x1bOQ", K::F2, M::None},
    {"\x1bOR", K::F3, M::None}, {"\x1bOS", K::F4, M::None},
    {"\x1b[11~", K::F1, M::None}, {"\x1b[12~", K::F2, M::None},
    {"\x1b[13~", K::F3, M::None}, {"\x1b[14~", K::F4, M::None},
    {"\x1b[15~", K::F5, M::None}, {"\x1b[17~", K::F6, M::None},
    {"\x1b[18~", K::F7, M::None}, {"\x1b[19~", K::F8, M::None},
    {"\x1b[20~", K::F9, M::None}, {"\x1b[21~", K::F10, M::None},
    {"\x1b[23~", K::F11, M::None}, {"\x1b[24~", K::F12, M::None},
    {"\x1b[[A", K::F1, M::None}, {"\x1b[[B", K::F2, M::None},
    {"\x1b[[C", K::F3, M::None}, {"\x1b[[D", K::F4, M::None},
    {"\x1b[[E", K::F5, M::None},
    // CBT, back tab
    {"\x1b[Z", K::BackTab, M::None},
    // rxvt: Shift-cursor CSI a-d, Ctrl-cursor SS3 a-d
    {"\x1b[a", K::Up, M::Shift}, {"\x1b[b", K::Down, M::Shift},
    {"\x1b[c", K::Right, M::Shift}, {"\x1b[d", K::Left, M::Shift},
    {"\x1bOa", K::Up, M::Ctrl}, {"\x1bOb", K::Down, M::Ctrl},
    {"\x1bOc", K::Right, M::Ctrl}, {"\x1bOd", K::Left, M::Ctrl},
    // DECKPAM, the application keypad
    {"\x1bOp", K::Keypad0, M::None}, {"\x1bOq", K::Keypad1, M::None},
    {"\x1bOr", K::Keypad2, M::None}, {"\x1bOs", K::Keypad3, M::None},
    {"\x1bOt", K::Keypad4, M::None}, {"\x1bOu", K::Keypad5, M::None},
    {"\x1bOv", K::Keypad6, M::None}, {"\x1bOw", K::Keypad7, M::None},
    {"\x1bOx", K::Keypad8, M::None}, {"\x1bOy", K::Keypad9, M::None},
    {"\x1bOM", K::KeypadEnter, M::None}, {"\x1bOk", K::KeypadPlus, M::None},
    {"\x1bOm", K::KeypadMinus, M::None}, {"\x1bOj", K::KeypadStar, M::None},
    {"\x1bOo", K::KeypadSlash, M::None}, {"\x1bOn", K::KeypadDot, M::None},
    {"\x1bOl", K::KeypadComma, M::None}, {"\x1bOX", K::KeypadEqual, M::None},
};
// clang-format on

// rxvt marks the modifiers of the VT220 keys by the final byte instead of '~'.
struct RxvtFinal {
    char final;
    KeyModifier modifier;
};
constexpr RxvtFinal rxvtFinals[] = {{'^', M::Ctrl}, {'$', M::Shift}, {'@', M::Ctrl}};

// Alt and a key, sent as ESC and the key (or with the eighth bit set): the PC keyboard's scan
// codes, letters by their place on the keyboard, either case.
struct AltKey {
    char key;
    uint8_t scan;
};
// clang-format off
constexpr AltKey altKeys[] = {
    {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23},
    {'o', 24}, {'p', 25}, {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34}, {'h', 35},
    {'j', 36}, {'k', 37}, {'l', 38}, {'z', 44}, {'x', 45}, {'c', 46}, {'v', 47}, {'b', 48},
    {'n', 49}, {'m', 50}, {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124},
    {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131},
    {'[', 26}, {']', 27}, {';', 39}, {'\'', 40}, {'`', 41}, {'\\', 43}, {',', 51}, {'.', 52},
    {'/', 53}, {'\x7f', 14}, {'\b', 14}, {'\r', 28}, {'\t', 165},
};
// clang-format on

// Plain bytes that do not stand for themselves: DEL and BS are Backspace, LF is Enter, NUL
// (Ctrl-2) has a scan code of its own. Ctrl-C, the terminal's interrupt key, arrives as a byte
// in raw mode; it is Esc, so it leaves the viewer and answers every question as Esc does.
struct PlainKey {
    char byte;
    const char* text;
    size_t length;
};
// clang-format off
constexpr PlainKey plainKeys[] = {
    {'\x7f', "\b", 1}, {'\n', "\r", 1}, {'\0', "\0\x03", 2}, {'\x03', "\x1b", 1},
};
// clang-format on

uint8_t altScanOf(uint8_t byte) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<uint8_t>(byte - 'A' + 'a');
    for (const AltKey& entry : altKeys)
        if (static_cast<uint8_t>(entry.key) == byte) return entry.scan;
    return 0;
}

std::string scanText(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8.
KeyModifier modifierOfParameter(int value) {
    int bits = value - 1;
    if (bits <= 0) return M::None;
    if (bits & 4) return M::Ctrl;
    if (bits & (2 | 8)) return M::Alt;
    if (bits & 1) return M::Shift;
    return M::None;
}

struct Found {
    bool found = false;
    NamedKey key = K::Up;
    KeyModifier modifier = M::None;
};

Found lookUpExact(std::string_view bytes) {
    for (const KeySequence& entry : terminalKeys)
        if (entry.bytes == bytes) return {true, entry.key, entry.modifier};
    for (const BuiltinSequence& entry : builtinSequences)
        if (bytes == entry.bytes) return {true, entry.key, entry.modifier};
    return {};
}

bool isParameterOrIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F && byte != '$'; }
bool isFinal(uint8_t byte) { return (byte >= 0x40 && byte <= 0x7E) || byte == '$'; }

// A delimited CSI or SS3 sequence taken apart: introducer, parameter text, final byte.
struct ControlSequence {
    std::string_view introducer;  // "\x1b[" or "\x1bO"
    std::string_view parameters;
    char final;
};

// The value of the digits text starts with, held below a bound no parameter reaches.
int parseNumber(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min(value * 10 + (c - '0'), 30000);
    }
    return value;
}

std::string_view firstParameter(std::string_view parameters) {
    return parameters.substr(0, parameters.find(';'));
}

int secondParameter(std::string_view parameters) {
    size_t semicolon = parameters.find(';');
    return semicolon == std::string_view::npos ? 0 : parseNumber(parameters.substr(semicolon + 1));
}

// A modified key brought back to its plain form: the modifier parameter and rxvt's finals
// removed, a letter final tried with CSI and with SS3.
Found lookUpModified(const ControlSequence& seq) {
    bool modified = seq.parameters.find(';') != std::string_view::npos;
    KeyModifier modifier = modifierOfParameter(secondParameter(seq.parameters));
    char final = seq.final;
    for (const RxvtFinal& entry : rxvtFinals)
        if (final == entry.final) {
            modified = true;
            modifier = entry.modifier;
            final = '~';
        }
    if (!modified || seq.introducer != "\x1b[") return {};
    std::string_view first = firstParameter(seq.parameters);
    bool letterFinal = final != '~';
    if (letterFinal && first == "1") first = {};
    std::string plainCsi = std::string("\x1b[") + std::string(first) + final;
    Found found = lookUpExact(plainCsi);
    if (!found.found && letterFinal && first.empty())
        found = lookUpExact(std::string("\x1bO") + final);
    if (found.found && modifier != M::None) found.modifier = modifier;
    return found;
}

void emitKey(KeyDecoder& decoder, const Found& found) {
    if (found.found) decoder.keys.push_back(keyTextOf(found.key, found.modifier));
}

void emitScan(KeyDecoder& decoder, uint8_t scan) { decoder.keys.push_back(scanText(scan)); }

void emitControlSequence(KeyDecoder& decoder, std::string_view bytes, const ControlSequence& seq) {
    Found found = lookUpExact(bytes);
    if (!found.found) found = lookUpModified(seq);
    emitKey(decoder, found);
}

// xterm SGR mouse, mode 1006: CSI < b ; x ; y M (press or motion) or m (release).
void emitSgrMouse(KeyDecoder& decoder, const ControlSequence& seq) {
    std::string_view rest = seq.parameters.substr(1);
    int numbers[3] = {0, 0, 0};
    for (int& number : numbers) {
        size_t end = std::min(rest.find(';'), rest.size());
        std::string_view part = rest.substr(0, end);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return;
        number = parseNumber(part);
        rest = rest.substr(std::min(end + 1, rest.size()));
    }
    MouseReport report;
    report.button = static_cast<int16_t>(numbers[0]);
    report.press = seq.final == 'M';
    report.column = static_cast<int16_t>(numbers[1]);
    report.row = static_cast<int16_t>(numbers[2]);
    decoder.reports.push_back(report);
}

// xterm's X10 encoding, CSI M and three bytes of value + 32, for a terminal that does not
// take mode 1006: decoded too, so its bytes never become keys. Button 3 is the release.
void emitX10Mouse(KeyDecoder& decoder, std::string_view bytes) {
    MouseReport report;
    int button = static_cast<uint8_t>(bytes[3]) - 32;
    report.button = static_cast<int16_t>(button);
    report.press = (button & 3) != 3;
    report.column = static_cast<int16_t>(static_cast<uint8_t>(bytes[4]) - 32);
    report.row = static_cast<int16_t>(static_cast<uint8_t>(bytes[5]) - 32);
    decoder.reports.push_back(report);
}

// DECRPM, CSI ? mode ; value $ y: the '$' no key sends after a '?'.
bool isModeReport(const ControlSequence& seq) {
    return seq.introducer == "\x1b[" && seq.final == '$' && seq.parameters.starts_with('?');
}

void emitModeReport(KeyDecoder& decoder, const ControlSequence& seq) {
    std::string_view numbers = seq.parameters.substr(1);
    decoder.modes.push_back({parseNumber(firstParameter(numbers)), secondParameter(numbers)});
}

// Each decoder step looks at the front of pending and answers how many bytes it used; 0 means
// the sequence is cut off and waits for more bytes (never when timedOut).
using Bytes = std::string_view;

size_t decodeFixedLength(KeyDecoder& decoder, Bytes s, size_t length, bool timedOut) {
    if (s.size() < length) return timedOut ? s.size() : 0;
    emitKey(decoder, lookUpExact(s.substr(0, length)));
    return length;
}

// CSI or SS3 up to its final byte. A byte that fits neither a parameter nor a final ends
// the broken sequence before that byte.
size_t decodeControlSequence(KeyDecoder& decoder, Bytes s, bool timedOut) {
    size_t i = 2;
    while (i < s.size() && isParameterOrIntermediate(static_cast<uint8_t>(s[i]))) ++i;
    if (i == s.size()) {
        if (!timedOut) return 0;
        if (s.size() == 2) emitScan(decoder, altScanOf(static_cast<uint8_t>(s[1])));
        return s.size();
    }
    if (!isFinal(static_cast<uint8_t>(s[i]))) return i;
    ControlSequence seq{s.substr(0, 2), s.substr(2, i - 2), s[i]};
    if (isModeReport(seq)) {
        if (i + 1 == s.size()) return timedOut ? s.size() : 0;
        if (s[i + 1] == 'y') {
            emitModeReport(decoder, seq);
            return i + 2;
        }
    }
    bool sgrMouse = s[1] == '[' && !seq.parameters.empty() && seq.parameters[0] == '<' &&
                    (seq.final == 'M' || seq.final == 'm');
    if (sgrMouse)
        emitSgrMouse(decoder, seq);
    else if (seq.parameters.empty() || seq.parameters[0] != '<')
        emitControlSequence(decoder, s.substr(0, i + 1), seq);
    return i + 1;
}

size_t decodeCsi(KeyDecoder& decoder, Bytes s, bool timedOut) {
    if (s.size() > 2 && s[2] == '[') return decodeFixedLength(decoder, s, 4, timedOut);
    if (s.size() > 2 && s[2] == 'M') {
        if (s.size() < 6) return timedOut ? s.size() : 0;
        emitX10Mouse(decoder, s);
        return 6;
    }
    return decodeControlSequence(decoder, s, timedOut);
}

size_t decodeEscape(KeyDecoder& decoder, Bytes s, bool timedOut) {
    if (s.size() == 1) {
        if (!timedOut) return 0;
        decoder.keys.push_back("\x1b");
        return 1;
    }
    uint8_t next = static_cast<uint8_t>(s[1]);
    if (next == '[') return decodeCsi(decoder, s, timedOut);
    if (next == 'O' && (s.size() > 2 || !timedOut)) {
        if (s.size() == 2) return 0;
        if (static_cast<uint8_t>(s[2]) >= 0x20) return decodeControlSequence(decoder, s, timedOut);
    }
    uint8_t scan = altScanOf(next);
    if (scan == 0) {
        decoder.keys.push_back("\x1b");
        return 1;
    }
    emitScan(decoder, scan);
    return 2;
}

bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

std::string typedText(char32_t character) {
    int16_t code = cp437FromUnicode(character);
    if (code >= 0) return std::string(1, static_cast<char>(code));
    return scanText(static_cast<uint8_t>(-key::NoGlyph));
}

bool isEightBitForm(const std::string& key) {
    return key.size() == 3 && key.compare(0, 2, EightBitMark, 2) == 0;
}

// A byte with the eighth bit set: a typed character in UTF-8 (brought back to CP437; one the
// code page has no glyph for is the NoGlyph key, which the readers refuse with the bell; one
// of U+0080-U+00FF in its eighth-bit form, for the reader to decide), or else the eighth-bit
// meta form of Alt. A character cut off after its lead byte is that Alt key; the continuation
// bytes it did bring belong to it and are dropped with it, never read as meta keys of their
// own.
size_t decodeHighByte(KeyDecoder& decoder, Bytes s, bool timedOut) {
    uint8_t lead = static_cast<uint8_t>(s[0]);
    size_t length = utf8Length(lead);
    size_t have = 1;
    while (have < length && have < s.size() && isContinuation(static_cast<uint8_t>(s[have])))
        ++have;
    if (length != 0 && have == length) {
        char32_t character = utf8Decode(s.data(), length);
        if (character <= 0xFF)
            decoder.keys.push_back(std::string(EightBitMark, 2) + static_cast<char>(character));
        else
            decoder.keys.push_back(typedText(character));
        return length;
    }
    if (length != 0 && have == s.size() && !timedOut) return 0;
    uint8_t scan = altScanOf(lead & 0x7F);
    if (scan != 0) emitScan(decoder, scan);
    return have;
}

size_t decodePlain(KeyDecoder& decoder, char byte) {
    for (const PlainKey& entry : plainKeys)
        if (entry.byte == byte) {
            decoder.keys.push_back(std::string(entry.text, entry.length));
            return 1;
        }
    decoder.keys.push_back(std::string(1, byte));
    return 1;
}

size_t decodeStep(KeyDecoder& decoder, Bytes s, bool timedOut) {
    uint8_t first = static_cast<uint8_t>(s[0]);
    if (first == Esc) return decodeEscape(decoder, s, timedOut);
    if (first >= 0x80) return decodeHighByte(decoder, s, timedOut);
    return decodePlain(decoder, s[0]);
}

void decodePending(KeyDecoder& decoder, bool timedOut) {
    size_t done = 0;
    while (done < decoder.pending.size()) {
        size_t used = decodeStep(decoder, Bytes(decoder.pending).substr(done), timedOut);
        if (used == 0) break;
        done += used;
    }
    decoder.pending.erase(0, done);
}

}  // namespace

// clang-format off
const TerminfoKey terminfoKeys[] = {
    {"kcuu1", K::Up, M::None},      {"kcud1", K::Down, M::None},
    {"kcub1", K::Left, M::None},    {"kcuf1", K::Right, M::None},
    {"khome", K::Home, M::None},    {"kend", K::End, M::None},
    {"kpp", K::PageUp, M::None},    {"knp", K::PageDown, M::None},
    {"kich1", K::Insert, M::None},  {"kdch1", K::Delete, M::None},
    {"kf1", K::F1, M::None},        {"kf2", K::F2, M::None},
    {"kf3", K::F3, M::None},        {"kf4", K::F4, M::None},
    {"kf5", K::F5, M::None},        {"kf6", K::F6, M::None},
    {"kf7", K::F7, M::None},        {"kf8", K::F8, M::None},
    {"kf9", K::F9, M::None},        {"kf10", K::F10, M::None},
    {"kf11", K::F11, M::None},      {"kf12", K::F12, M::None},
    {"kcbt", K::BackTab, M::None},  {"kent", K::KeypadEnter, M::None},
    // ncurses' extended names for the Ctrl forms
    {"kLFT5", K::Left, M::Ctrl},    {"kRIT5", K::Right, M::Ctrl},
    {"kUP5", K::Up, M::Ctrl},       {"kDN5", K::Down, M::Ctrl},
    {"kPRV5", K::PageUp, M::Ctrl},  {"kNXT5", K::PageDown, M::Ctrl},
    {"kHOM5", K::Home, M::Ctrl},    {"kEND5", K::End, M::Ctrl},
};
// clang-format on
const size_t terminfoKeyCount = std::size(terminfoKeys);

uint8_t scanCodeOf(NamedKey key, KeyModifier modifier) {
    const KeyCodes& codes = keyCodes[static_cast<size_t>(key)];
    switch (modifier) {
    case M::Shift: return codes.shift;
    case M::Ctrl: return codes.ctrl;
    case M::Alt: return codes.alt;
    case M::None: break;
    }
    return codes.plain;
}

std::string keyTextOf(NamedKey key, KeyModifier modifier) {
    char character = keyCodes[static_cast<size_t>(key)].character;
    if (character != 0) return std::string(1, character);
    return scanText(scanCodeOf(key, modifier));
}

std::string keyAsRead(const std::string& key, bool altFromEightBit) {
    if (!isEightBitForm(key)) return key;
    const uint8_t character = static_cast<uint8_t>(key[2]);
    const uint8_t scan = altFromEightBit ? altScanOf(character & 0x7F) : 0;
    return scan != 0 ? scanText(scan) : typedText(character);
}

void keysFeed(KeyDecoder& decoder, const std::string& bytes) {
    if (bytes.empty()) return;
    decoder.pending += bytes;
    decoder.idleMs = 0;
    decodePending(decoder, false);
}

void keysTimePassed(KeyDecoder& decoder, int32_t ms) {
    if (decoder.pending.empty()) return;
    decoder.idleMs += std::max(ms, 0);
    if (decoder.idleMs < KeyWaitMs) return;
    decodePending(decoder, true);
    decoder.idleMs = 0;
}

int32_t keysWaitLeft(const KeyDecoder& decoder) {
    if (decoder.pending.empty()) return -1;
    return std::max(KeyWaitMs - decoder.idleMs, 0);
}

namespace {

// xterm's wheel buttons: 64 turns it up (away from the user), 65 down; 66 and 67 are the
// sideways wheel, which nothing here uses. A wheel report is never a press of a button.
void countWheelNotch(MouseState& state, int wheelButton) {
    constexpr int WheelUp = 0, WheelDown = 1;
    if (wheelButton == WheelUp && state.wheelNotches > INT16_MIN) --state.wheelNotches;
    if (wheelButton == WheelDown && state.wheelNotches < INT16_MAX) ++state.wheelNotches;
}

}  // namespace

void mouseApply(MouseState& state, const MouseReport& report, int16_t termRows, int16_t modelRows) {
    constexpr int MotionBit = 32, WheelBit = 64, ExtraButtonBit = 128;
    int16_t row = modelRowOf(report.row, termRows, modelRows);
    if (row == 0) row = std::min<int16_t>(std::max<int16_t>(report.row, 1), modelRows);
    const int16_t column = std::max<int16_t>(report.column, 1);
    // A press puts the pointer where the user acts. A release or a motion report for the cell
    // already reported leaves it alone: the program may have moved the pointer meanwhile (the
    // prompt editor puts it on its field while the button that opened the prompt is still down).
    const bool sameCell = row == state.reportRow && column == state.reportColumn;
    state.reportRow = row;
    state.reportColumn = column;
    const bool isPress = report.press && !(report.button & (MotionBit | WheelBit));
    if (isPress || !sameCell) {
        int x = (column - 1) * PixelsPerCell + InsideCell;
        int y = (row - 1) * PixelsPerCell + InsideCell;
        state.x =
            static_cast<int16_t>(std::clamp<int>(x, state.xmin, std::max(state.xmin, state.xmax)));
        state.y =
            static_cast<int16_t>(std::clamp<int>(y, state.ymin, std::max(state.ymin, state.ymax)));
    }
    if (!report.press || (report.button & (MotionBit | ExtraButtonBit))) return;
    if (report.button & WheelBit) {
        countWheelNotch(state, report.button & 3);
        return;
    }
    if ((report.button & 3) == 0) ++state.leftPresses;
    if ((report.button & 3) == 2) ++state.rightPresses;
}

}  // namespace zelo
