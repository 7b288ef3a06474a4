// The colour map as tables: which palette a terminal gets, the xterm-256 entries nearest the
// CGA palette (checked against the 256-colour palette the fixture computes), the SGR bytes in each
// palette, and the scheme's colour pairs still apart enough to read in each.
#include "platform/palette.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../fixtures/cga_palette.h"

namespace zelo {
namespace {

std::string printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return out;
}

TEST(Palette, ChosenFromWhatTheTerminalOffers) {
    struct Case {
        int colours;
        bool direct;
        const char* colorterm;
        const char* setting;
        Palette palette;
    };
    // clang-format off
    const Case cases[] = {
        {8, false, nullptr, nullptr, Palette::Ansi},          // xterm
        {16, false, nullptr, nullptr, Palette::Ansi},
        {88, false, nullptr, nullptr, Palette::Ansi},         // rxvt-unicode
        {256, false, nullptr, nullptr, Palette::Xterm256},    // xterm-256color
        {0x1000000, false, nullptr, nullptr, Palette::Xterm256},
        {256, true, nullptr, nullptr, Palette::Direct},       // terminfo RGB or Tc
        {8, false, "truecolor", nullptr, Palette::Direct},
        {256, false, "24bit", nullptr, Palette::Direct},
        {256, false, "yes", nullptr, Palette::Xterm256},      // no direct colour named
        {0, false, nullptr, nullptr, Palette::Mono},          // vt100: no colours
        {2, false, nullptr, "terminal", Palette::Mono},       // none to take from a theme
        {0, false, "truecolor", nullptr, Palette::Direct},    // the terminal says it has them
        {256, false, nullptr, "terminal", Palette::Ansi},     // the user's theme wins
        {256, true, "truecolor", "TERMINAL", Palette::Ansi},
        {256, false, nullptr, "cga", Palette::Xterm256},      // an unknown setting changes nothing
        {256, false, nullptr, "", Palette::Xterm256},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(paletteFor(c.colours, c.direct, c.colorterm, c.setting), c.palette)
            << c.colours << " colours, direct " << c.direct << ", COLORTERM "
            << (c.colorterm ? c.colorterm : "unset") << ", ZELO_PALETTE "
            << (c.setting ? c.setting : "unset");
}

TEST(Palette, CgaColoursTakeTheNearestFixedEntries) {
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(cgaColours[colour].rgb, fixture::cgaRgb[colour]) << "colour " << colour;
        EXPECT_EQ(cgaColours[colour].xterm256, fixture::nearestXterm256(fixture::cgaRgb[colour]))
            << "colour " << colour;
    }
}

TEST(Palette, AttributeSequencesInEachPalette) {
    struct Case {
        Palette palette;
        uint16_t from;
        bool known;
        uint16_t to;
        const char* bytes;
    };
    const Palette A = Palette::Ansi, X = Palette::Xterm256, D = Palette::Direct;
    // clang-format off
    const Case cases[] = {
        {A, 0, false, 0x07, "\\e[0;37;40m"},     // light grey on black
        {A, 0, false, 0x00, "\\e[0;30;40m"},     // colour 0 is ANSI black, never the default
        {A, 0, false, 0x1F, "\\e[0;97;44m"},     // bright white on blue
        {A, 0, false, 0x4E, "\\e[0;93;41m"},     // yellow on red
        {A, 0, false, 0x3E, "\\e[0;93;46m"},     // yellow on cyan
        {A, 0, false, 0x61, "\\e[0;34;43m"},     // blue on brown
        {A, 0, false, 0x08, "\\e[0;90;40m"},     // dark grey
        {A, 0, false, 0x9F, "\\e[0;97;44;5m"},   // blinking
        {A, 0x1F, true, 0x1E, "\\e[93m"},        // only the foreground changes
        {A, 0x1F, true, 0x2F, "\\e[42m"},        // only the background changes
        {A, 0x1F, true, 0x9F, "\\e[5m"},         // blink on
        {A, 0x9F, true, 0x1F, "\\e[25m"},        // blink off, steady
        {A, 0x9F, true, 0x1E, "\\e[93;25m"},     // blink off and another foreground
        {A, DefaultAttr, true, 0x07, "\\e[37;40m"},   // nothing to reset after the default
        {A, 0x07, true, DefaultAttr, "\\e[m"},   // outside the model: the terminal's own colours
        {A, 0x07, true, 0x07, ""},
        {X, 0, false, 0x0F, "\\e[0;38;5;231;48;5;16m"},
        {X, 0, false, 0x7F, "\\e[0;38;5;231;48;5;248m"},
        {X, 0, false, 0x3E, "\\e[0;38;5;227;48;5;37m"},
        {X, 0, false, 0x86, "\\e[0;38;5;130;48;5;16;5m"},
        {X, 0x0F, true, 0x1F, "\\e[48;5;19m"},
        {X, 0x1F, true, 0x10, "\\e[38;5;16m"},
        {X, DefaultAttr, true, 0x70, "\\e[38;5;16;48;5;248m"},
        {D, 0, false, 0x1F, "\\e[0;38;2;255;255;255;48;2;0;0;170m"},
        {D, 0x1F, true, 0x16, "\\e[38;2;170;85;0m"},
        {D, 0x1F, true, 0x9F, "\\e[5m"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(printable(attributeBytes(c.palette, "\x1b[m", c.from, c.known, c.to)), c.bytes)
            << "palette " << static_cast<int>(c.palette) << ", " << std::hex << c.from << " -> "
            << c.to;
}

// A terminal without colours gets its own attribute strings (here one letter each, the reset
// "0"), by the monochrome adapter's rule, and never a colour code.
TEST(Palette, MonochromeFormDrawsWithTheTerminalsAttributes) {
    const MonoStrings all{.bold = "B", .underline = "U", .reverse = "R", .blink = "K"};
    const MonoStrings noReverse{.bold = "B", .underline = "U", .reverse = "", .blink = "K"};
    struct Case {
        const MonoStrings* strings;
        uint16_t from;
        bool known;
        uint16_t to;
        const char* bytes;
    };
    // clang-format off
    const Case cases[] = {
        {&all, 0, false, 0x0F, "0B"},          // the monochrome set's text: bright
        {&all, 0, false, 0x70, "0R"},          // its bars and marked lines: reverse video
        {&all, 0, false, 0x7F, "0BR"},         // its found text: bright reverse
        {&all, 0, false, 0x1F, "0BR"},         // the colour set's bar: a background is reverse
        {&all, 0, false, 0x01, "0U"},          // blue on black underlined
        {&all, 0, false, 0x07, "0"},
        {&all, 0, false, 0x8F, "0BK"},
        {&all, 0x70, true, 0x7F, "B"},         // an attribute added alone
        {&all, 0x7F, true, 0x70, "0R"},        // one taken off: only the reset can
        {&all, 0x70, true, 0x30, ""},          // the same look
        {&all, 0x07, true, DefaultAttr, ""},
        {&all, 0x0F, true, DefaultAttr, "0"},
        {&noReverse, 0, false, 0x7F, "0B"},    // what the terminal lacks is left out
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(monoAttributeBytes(*c.strings, "0", c.from, c.known, c.to), c.bytes)
            << std::hex << c.from << " -> " << c.to;
    EXPECT_EQ(printable(attributeBytes(Palette::Mono, "\x1b[m", 0, false, 0x7F)),
              "\\e[m\\e[1m\\e[7m");
}

// WCAG's relative luminance and contrast ratio of two sRGB colours.
double luminance(uint32_t rgb) {
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    const int shifts[3] = {16, 8, 0};
    for (int i = 0; i < 3; ++i) {
        double c = fixture::rgbChannel(rgb, shifts[i]) / 255.0;
        sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
}

double contrast(uint32_t a, uint32_t b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The bar, mark and found pairs of both colour sets (and the text pair) as the CGA adapter
// shows them, and as the nearest 256-colour entries show them: never less apart than the CGA
// pair by more than a tenth, and at least 2:1 as DOS showed them. On a 16-colour terminal the
// theme decides; there they are at least different colour numbers.
TEST(Palette, SchemeColoursStayReadableInEachPalette) {
    struct Pair {
        const char* name;
        int fg, bg;
    };
    // clang-format off
    const Pair pairs[] = {
        {"text", 15, 0}, {"bar", 15, 1}, {"mark", 15, 7}, {"found", 14, 3},
        {"monochrome bar and mark", 0, 7}, {"monochrome found", 15, 7},
    };
    // clang-format on
    for (const Pair& p : pairs) {
        double cga = contrast(cgaColours[p.fg].rgb, cgaColours[p.bg].rgb);
        double near = contrast(fixture::xterm256Rgb(cgaColours[p.fg].xterm256),
                               fixture::xterm256Rgb(cgaColours[p.bg].xterm256));
        EXPECT_GE(cga, 2.0) << p.name;
        EXPECT_GE(near, cga * 0.9) << p.name << ": " << near << " against " << cga;
        int ansiFg = cgaColours[p.fg].ansi + (p.fg >= 8 ? 8 : 0);
        EXPECT_NE(ansiFg, cgaColours[p.bg].ansi) << p.name;
    }
}

}  // namespace
}  // namespace zelo
