// The CP437 glyph table and its UTF-8 conversions: the one place that knows which Unicode
// character shows each code of the display's code page.
#include "bytes/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "bytes/bytes.h"

namespace zelo {

// clang-format off
const char32_t cp437Unicode[256] = {
    // 00-1F: the PC's glyphs for the control codes; 0 is shown as a blank.
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 20-7E: ASCII; 7F: the house.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 80-AF: accented letters, currency, punctuation.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // B0-DF: shades, box drawing, blocks.
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0-FF: Greek letters and mathematics; FF is the no-break space.
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

void appendUtf8(std::string& out, char32_t cp) {
    // The ranges are what one, two, three and four bytes can hold: 7, 11, 16 and 21 bits, the
    // highest bits in the lead byte and six in each byte after it. So 0x2592 takes the third
    // branch and becomes E2 96 92. The value is encoded as given, with no range check; the callers
    // here pass entries of cp437Unicode, which need at most three bytes.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string cp437ToUtf8(const std::string& bytes) {
    std::string out;
    // This is a lower bound: a byte gives one to three bytes of UTF-8, so text rich in box drawing
    // still makes the string grow.
    out.reserve(bytes.size());
    appendCp437AsUtf8(out, bytes.data(), bytes.size());
    return out;
}

void appendCp437AsUtf8(std::string& out, const char* bytes, size_t length) {
    // The plain bytes are their own glyphs: runs of them are copied as they are.
    for (size_t i = 0; i < length;) {
        // Despite its name, run is the index where the plain run ends, not its length; it equals i
        // when the byte at i is not plain.
        size_t run = i + plainBytes(bytes + i, length - i);
        out.append(bytes + i, run - i);
        // Converts glyph by glyph up to the next plain byte. Either the run above or this loop
        // takes at least one byte, so the outer loop moves on. The cast to uint8_t matters: where
        // char is signed, a byte from 80h up would index before the table.
        for (i = run; i < length && !isPlainByte(static_cast<unsigned char>(bytes[i])); ++i)
            appendUtf8(out, cp437Unicode[static_cast<uint8_t>(bytes[i])]);
    }
}

namespace {

using UpperEntry = std::pair<char32_t, uint8_t>;

// The upper half sorted by code point, for the way back from a typed character.
std::array<UpperEntry, 128> upperHalfByCodePoint() {
    std::array<UpperEntry, 128> entries{};
    for (int code = 128; code < 256; ++code)
        entries[code - 128] = {cp437Unicode[code], static_cast<uint8_t>(code)};
    // Pairs compare by code point first, the order the binary search in cp437FromUnicode relies
    // on.
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

int16_t cp437FromUnicode(char32_t codePoint) {
    // Sorted once, at the first call, and kept for later ones.
    static const std::array<UpperEntry, 128> entries = upperHalfByCodePoint();
    // Code 0 is lower than the code of any entry, so the search lands on the entry of this code
    // point itself if there is one. 0x00E9 finds the entry with code 0x82 and gives 130.
    auto found = std::lower_bound(entries.begin(), entries.end(), UpperEntry{codePoint, 0});
    if (found == entries.end() || found->first != codePoint) return -1;
    return found->second;
}

// 80 to BF only continue a sequence, C0 and C1 could only start overlong forms, and F5 up would go
// beyond 10FFFF; all of them give 0.
size_t utf8Length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Both tables are indexed by length: the bits of the lead byte that belong to the character, and
// the least code point that needs so many bytes. The continuation bytes are masked but not
// checked, so a caller has to test their 10xxxxxx form itself.
char32_t utf8Decode(const char* sequence, size_t length) {
    static constexpr uint8_t leadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (length == 0 || length > 4) return 0;
    char32_t cp = static_cast<uint8_t>(sequence[0]) & leadMask[length];
    for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<uint8_t>(sequence[i]) & 0x3F);
    // E0 80 AF adds up to 0x2F, below the 0x800 that three bytes must reach, and so gives 0.
    bool valid = cp >= least[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    return valid ? cp : 0;
}

namespace {

void appendHexByte(std::string& out, uint8_t byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

// The length of the valid UTF-8 sequence at `at`, 0 when none starts there.
size_t validUtf8At(const std::string& text, size_t at) {
    size_t length = utf8Length(static_cast<uint8_t>(text[at]));
    // A single byte is finished here, as a NUL decodes to 0 and the last test would take it for
    // invalid.
    if (length <= 1) return length;
    // Subtracting from the size cannot wrap, as at lies inside the text.
    if (text.size() - at < length) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<uint8_t>(text[at + k]) & 0xC0) != 0x80) return 0;
    return utf8Decode(text.data() + at, length) != 0 ? length : 0;
}

}  // namespace

std::string visibleName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        size_t length = validUtf8At(name, i);
        char32_t cp = length == 0 ? 0 : utf8Decode(name.data() + i, length);
        // An invalid byte counts as a control. The C1 range is tested on the decoded character, as
        // its UTF-8 form is two bytes: C2 85 is written as \xC2\x85.
        bool control = length == 0 || cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
        if (!control) {
            out.append(name, i, length);
            i += length;
            continue;
        }
        // After an invalid byte only that one is taken, so reading resumes at the very next: E2
        // followed by A gives \xE2 and then the A as it is.
        size_t shown = length == 0 ? 1 : length;
        for (size_t k = 0; k < shown; ++k) appendHexByte(out, static_cast<uint8_t>(name[i + k]));
        i += shown;
    }
    return out;
}

std::string utf8FromUpperHalf(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char byte : bytes) {
        auto code = static_cast<uint8_t>(byte);
        // Unlike cp437ToUtf8, the lower half bypasses the table: code 1 stays byte 1 instead of
        // becoming a face.
        if (code < 0x80)
            out += byte;
        else
            appendUtf8(out, cp437Unicode[code]);
    }
    return out;
}

bool cp437FromUtf8(const std::string& utf8, std::string& bytes) {
    // Built apart from the caller's string, which is assigned only at the end, so a failure leaves
    // bytes unchanged.
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t length = utf8Length(static_cast<uint8_t>(utf8[i]));
        if (length == 0 || i + length > utf8.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<uint8_t>(utf8[i + k]) & 0xC0) != 0x80) return false;
        if (length == 1) {
            out += utf8[i];
        } else {
            // An overlong form or a surrogate decodes to 0, which no upper-half code shows, so it
            // fails here like a character without a code. C3 A9 decodes to 0xE9 and is stored as
            // byte 82h.
            int16_t code = cp437FromUnicode(utf8Decode(utf8.data() + i, length));
            if (code < 0) return false;
            out += static_cast<char>(code);
        }
        i += length;
    }
    bytes = out;
    return true;
}

}  // namespace zelo
