// The CP437 glyph table and its conversions: every code shows a glyph, none reaches the
// terminal as a control, and typed characters find their way back to the code page.
#include "bytes/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace zelo {
namespace {

std::string codes(std::initializer_list<int> list) {
    std::string bytes;
    for (int code : list) bytes += static_cast<char>(code);
    return bytes;
}

TEST(Cp437, CodesShowTheirGlyphs) {
    struct Case {
        int code;
        const char* utf8;
    };
    // clang-format off
    const Case cases[] = {
        {0x00, " "}, {0x01, "☺"}, {0x07, "•"}, {0x0A, "◙"}, {0x0D, "♪"}, {0x18, "↑"},
        {0x19, "↓"}, {0x1A, "→"}, {0x1B, "←"}, {0x20, " "}, {0x41, "A"}, {0x7E, "~"},
        {0x7F, "⌂"}, {0x80, "Ç"}, {0x82, "é"}, {0x9E, "₧"}, {0xA9, "⌐"}, {0xB0, "░"},
        {0xB3, "│"}, {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"}, {0xDB, "█"}, {0xDF, "▀"},
        {0xE1, "ß"}, {0xE6, "µ"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"}, {0xFF, "\u00A0"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(cp437ToUtf8(codes({c.code})), c.utf8) << "code " << c.code;
}

// A document's bytes can never turn into terminal controls, and no two codes look alike
// (0 is the one exception: it is the blank).
TEST(Cp437, NoGlyphIsAControlAndEachIsDistinct) {
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code) {
        char32_t cp = cp437Unicode[code];
        EXPECT_GE(cp, 0x20u) << "code " << code;
        EXPECT_NE(cp, 0x7Fu) << "code " << code;
        EXPECT_FALSE(cp >= 0x80 && cp <= 0x9F) << "code " << code;
        EXPECT_TRUE(seen.insert(cp).second) << "code " << code << " repeats a glyph";
    }
    EXPECT_EQ(cp437Unicode[0], U' ');
}

TEST(Cp437, AllCodesGiveCleanUtf8) {
    std::string all;
    for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
    std::string out = cp437ToUtf8(all);
    for (unsigned char byte : out) EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << int(byte);
    EXPECT_EQ(cp437ToUtf8("Tab\tESC\x1b[31m"), "Tab○ESC←[31m");
    EXPECT_EQ(cp437ToUtf8(""), "");
}

TEST(Cp437, TypedCharactersComeBackToTheUpperHalf) {
    for (int code = 128; code < 256; ++code)
        EXPECT_EQ(cp437FromUnicode(cp437Unicode[code]), code) << "code " << code;
    struct Case {
        char32_t cp;
        int code;
    };
    // clang-format off
    const Case cases[] = {
        {U'é', 0x82}, {U'ü', 0x81}, {U'│', 0xB3}, {0x00A0, 0xFF},
        {U'A', -1},      // ASCII arrives as itself, never through this table
        {U'☺', -1},      // the lower half's glyphs share their codes with control keys
        {U'ã', -1}, {U'€', -1}, {0x1F600, -1},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(cp437FromUnicode(c.cp), c.code) << uint32_t(c.cp);
}

// Names between the code page and UTF-8: ASCII as itself, the upper half by its glyph. A name
// with a character the upper half lacks, or with broken UTF-8, has no code-page form.
TEST(Cp437, NamesBetweenTheCodePageAndUtf8) {
    struct Case {
        std::string cp437;
        std::string utf8;
    };
    // clang-format off
    const Case both[] = {
        {"caf\x82.txt", "café.txt"}, {"Stra\xe1" "e", "Straße"}, {"\xb3\xc4", "│─"},
        {"A\\b/c", "A\\b/c"}, {"", ""},
    };
    // clang-format on
    for (const Case& c : both) {
        EXPECT_EQ(utf8FromUpperHalf(c.cp437), c.utf8) << c.utf8;
        std::string back = "untouched";
        EXPECT_TRUE(cp437FromUtf8(c.utf8, back)) << c.utf8;
        EXPECT_EQ(back, c.cp437) << c.utf8;
    }
    // A lead byte where a continuation belongs ends the sequence, even where its low bits would
    // make a character the code page has (C3 E9 as é, E2 D4 80 as a box line).
    const std::string noForm[] = {
        "€uro",         "☺",       "ã", "caf\xc3", "\xc3(", "\xc3\xe9", "\xe2\xd4\x80",
        "\xed\xa0\x80", "\xc0\xaf"};
    for (const std::string& utf8 : noForm) {
        std::string back = "untouched";
        EXPECT_FALSE(cp437FromUtf8(utf8, back)) << utf8;
        EXPECT_EQ(back, "untouched") << utf8;
    }
}

// A name quoted in a message: control bytes and broken UTF-8 become \xHH, so a file named with
// an escape sequence cannot reach the terminal as one; every printable character is kept.
TEST(Cp437, NamesInMessagesShowTheirControlBytes) {
    struct Case {
        std::string name;
        std::string shown;
    };
    // clang-format off
    const Case cases[] = {
        {"notes.txt", "notes.txt"},
        {"café ☺ 𝄞.txt", "café ☺ 𝄞.txt"},
        {"\x1b]0;PWN\amissing", "\\x1B]0;PWN\\x07missing"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"del\x7f", "del\\x7F"},
        {"c1\xc2\x9b" "2J", "c1\\xC2\\x9B2J"},           // CSI as a UTF-8 character
        {"raw\x9b" "2J", "raw\\x9B2J"},                   // CSI as a lone byte
        {"cut\xc3", "cut\\xC3"},                          // a sequence the name ends inside
        {"\xc3\xc3\xa9", "\\xC3é"},                       // a lead byte before a whole sequence
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},              // a surrogate
        {"\xc0\xaf", "\\xC0\\xAF"},                       // overlong
        {"back\\slash", "back\\slash"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(visibleName(c.name), c.shown) << c.shown;
}

}  // namespace
}  // namespace zelo
