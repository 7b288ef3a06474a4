// What a character CP437 lacks is written as, in the Windows build, which has no libunistring:
// blanks for the kinds of space, nothing for characters that show nothing (both from short
// tables of Unicode's categories), the nearest glyph or an ASCII spelling for punctuation,
// symbols, bullets and arrows, and for letters with accents and other compatibility forms
// whatever their compatibility decomposition (the Windows API's NormalizeString) comes to in
// CP437.
#include <windows.h>

#include <vector>

#include <algorithm>
#include <iterator>

#include "bytes/cp437.h"
#include "convert/convert.h"

namespace zelo {

namespace {

constexpr int EndOfFileCode = 26;

struct LookAlike {
    uint32_t codePoint;
    const char* form;
};

// Sorted by code point. The codes below 32 are glyphs of the display (the arrows and the
// triangles): the bound text keeps them as bytes, as it keeps the glyphs CP437 has there.
// clang-format off
constexpr LookAlike lookAlikes[] = {
    {0x00A6, "|"},     {0x00A8, "\""},    {0x00A9, "(c)"},   {0x00AE, "(R)"},   {0x00AF, "-"},
    {0x00B4, "'"},     {0x00B8, ","},     {0x00D0, "D"},     {0x00D7, "x"},     {0x00D8, "O"},
    {0x00F0, "d"},     {0x00F8, "o"},     {0x0110, "D"},     {0x0111, "d"},     {0x0126, "H"},
    {0x0127, "h"},     {0x0131, "i"},     {0x0141, "L"},     {0x0142, "l"},     {0x0152, "OE"},
    {0x0153, "oe"},    {0x0166, "T"},     {0x0167, "t"},     {0x02B9, "'"},     {0x02BA, "\""},
    {0x02BB, "'"},     {0x02BC, "'"},     {0x02C6, "^"},     {0x02C8, "'"},     {0x02CB, "`"},
    {0x02DC, "~"},     {0x03B2, "\xE1"},  {0x03BC, "\xE6"},  {0x2010, "-"},     {0x2011, "-"},
    {0x2012, "-"},     {0x2013, "-"},     {0x2014, "-"},     {0x2015, "-"},     {0x2018, "'"},
    {0x2019, "'"},     {0x201A, ","},     {0x201B, "'"},     {0x201C, "\""},    {0x201D, "\""},
    {0x201E, "\""},    {0x201F, "\""},    {0x2020, "+"},     {0x2023, "\x10"},  {0x2026, "..."},
    {0x2027, "\xFA"},  {0x2032, "'"},     {0x2033, "\""},    {0x2035, "`"},     {0x2039, "<"},
    {0x203A, ">"},     {0x2043, "-"},     {0x2044, "/"},     {0x20AC, "EUR"},   {0x2117, "(P)"},
    {0x2122, "(TM)"},  {0x2192, "\x10"},  {0x21D0, "\x1B"},  {0x21D1, "\x18"},  {0x21D2, "\x10"},
    {0x21D3, "\x19"},  {0x21D4, "\x1D"},  {0x21D5, "\x12"},  {0x2208, "\xEE"},  {0x2211, "\xE4"},
    {0x2212, "-"},     {0x2215, "/"},     {0x2216, "\\"},    {0x2217, "*"},     {0x2223, "|"},
    {0x2236, ":"},     {0x223C, "~"},     {0x22C5, "\xFA"},  {0x25AA, "\xFE"},  {0x25B3, "\x1E"},
    {0x25B4, "\x1E"},  {0x25B5, "\x1E"},  {0x25B6, "\x10"},  {0x25B7, "\x10"},  {0x25B8, "\x10"},
    {0x25B9, "\x10"},  {0x25BB, "\x10"},  {0x25BD, "\x1F"},  {0x25BE, "\x1F"},  {0x25BF, "\x1F"},
    {0x25C0, "\x11"},  {0x25C1, "\x11"},  {0x25C2, "\x11"},  {0x25C3, "\x11"},  {0x25C5, "\x11"},
    {0x25C6, "\x04"},  {0x25CB, "o"},     {0x25CF, "\x07"},  {0x25E6, "o"},     {0x25FC, "\xFE"},
    {0x25FE, "\xFE"},  {0x2713, "\xFB"},  {0x2714, "\xFB"},  {0x2717, "x"},     {0x2718, "x"},
    {0x2794, "\x10"},  {0x2799, "\x10"},  {0x279C, "\x10"},  {0x279D, "\x10"},  {0x279E, "\x10"},
    {0x27A1, "\x10"},  {0x27F5, "\x1B"},  {0x27F6, "\x10"},  {0x27F7, "\x1D"},  {0x27F8, "\x1B"},
    {0x27F9, "\x10"},  {0x27FA, "\x1D"},  {0x2981, "\x07"},  {0x2B05, "\x1B"},  {0x2B06, "\x18"},
    {0x2B07, "\x19"},  {0x2B0C, "\x1D"},  {0x2B0D, "\x12"},  {0x2E3A, "--"},    {0x2E3B, "---"},
};
// clang-format on

static_assert(std::is_sorted(std::begin(lookAlikes), std::end(lookAlikes),
                             [](const LookAlike& a, const LookAlike& b) {
                                 return a.codePoint < b.codePoint;
                             }));

const char* handLookAlike(uint32_t c) {
    auto at = std::lower_bound(
        std::begin(lookAlikes), std::end(lookAlikes), c,
        [](const LookAlike& entry, uint32_t code) { return entry.codePoint < code; });
    return at != std::end(lookAlikes) && at->codePoint == c ? at->form : nullptr;
}

// The codes 1 to 31 and 127 have glyphs on the display (the arrows, the card suits, the
// house): such a character gets the code whose glyph it is. Tab, line feed, carriage return
// and the end-of-file byte keep their roles in the bound text, so their glyphs are not used.
int lowGlyphCode(uint32_t c) {
    for (int code = 1; code < 32; ++code) {
        if (code == '\t' || code == '\n' || code == '\r' || code == EndOfFileCode) continue;
        if (cp437Unicode[code] == c) return code;
    }
    return cp437Unicode[127] == c ? 127 : -1;
}

struct CodeRange {
    uint32_t first, last;
};

bool inRanges(uint32_t c, const CodeRange* ranges, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (c >= ranges[i].first && c <= ranges[i].last) return true;
    return false;
}

// Unicode's space separators (category Zs) above ASCII.
constexpr CodeRange spaces[] = {
    {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// Format characters (zero-width spaces and joiners, direction marks, the soft hyphen) and the
// common blocks of combining marks and variation selectors.
constexpr CodeRange invisibles[] = {
    {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x061C, 0x061C}, {0x180E, 0x180E}, {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064}, {0x2066, 0x206F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

bool isSpace(uint32_t c) { return inRanges(c, spaces, std::size(spaces)); }

bool showsNothing(uint32_t c) { return inRanges(c, invisibles, std::size(invisibles)); }

// The full compatibility decomposition (NFKD) of one character, or nothing when it has none.
std::vector<uint32_t> decompositionOf(uint32_t c) {
    wchar_t in[2];
    int have = 1;
    if (c < 0x10000) {
        in[0] = static_cast<wchar_t>(c);
    } else {
        in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        have = 2;
    }
    wchar_t out[32];
    int made = NormalizeString(NormalizationKD, in, have, out, 32);
    std::vector<uint32_t> parts;
    for (int i = 0; i < made; ++i) {
        uint32_t unit = static_cast<uint16_t>(out[i]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < made) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<uint16_t>(out[++i]) - 0xDC00);
        }
        parts.push_back(unit);
    }
    if (parts.size() == 1 && parts[0] == c) parts.clear();
    return parts;
}

// The decomposition's characters in CP437, accents dropped (a letter with two accents comes
// to its base letter). A spacing accent decomposes to a blank and a combining accent; a blank
// for it would hide that anything was there, so such a decomposition does not count.
bool decomposedForm(uint32_t c, Text& form) {
    std::vector<uint32_t> parts = decompositionOf(c);
    if (parts.empty()) return false;
    Text result;
    for (uint32_t part : parts) {
        Text piece;
        if (part == c || !cp437LookAlike(part, piece)) return false;
        result += piece;
    }
    if (result.find_first_not_of(' ') == Text::npos) return false;
    form = result;
    return true;
}

}  // namespace

bool cp437LookAlike(uint32_t c, Text& form) {
    if (c < 0x80) {
        form = Text(1, static_cast<char>(c));
        return true;
    }
    // No-break and the other spaces are blanks, not the display's no-break glyph, so that a
    // search for words with a blank between them finds them.
    if (isSpace(c)) {
        form = " ";
        return true;
    }
    int16_t upper = cp437FromUnicode(c);
    int low = upper >= 0 ? upper : lowGlyphCode(c);
    if (low >= 0) {
        form = Text(1, static_cast<char>(low));
        return true;
    }
    if (showsNothing(c)) {
        form.clear();
        return true;
    }
    if (const char* hand = handLookAlike(c)) {
        form = hand;
        return true;
    }
    return decomposedForm(c, form);
}

}  // namespace zelo
