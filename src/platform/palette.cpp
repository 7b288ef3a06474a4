// The colour map. The ANSI form swaps blue and red, cyan and brown, because CGA numbers its
// colours blue-green-red and ANSI red-green-blue. Colour 0 is always an explicit black, never
// the terminal's default colour, so a light theme still shows what DOS showed. The 256-colour
// form uses only the entries 16-255, whose colours no theme changes. The monochrome form sends
// no colour at all: a terminal without colours ignores colour codes, and its bars and marked
// lines would look like text.
#include "platform/palette.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace zelo {

// clang-format off
const CgaColour cgaColours[16] = {
    {0x000000, 0, 16},  {0x0000AA, 4, 19},  {0x00AA00, 2, 34},  {0x00AAAA, 6, 37},
    {0xAA0000, 1, 124}, {0xAA00AA, 5, 127}, {0xAA5500, 3, 130}, {0xAAAAAA, 7, 248},
    {0x555555, 0, 240}, {0x5555FF, 4, 63},  {0x55FF55, 2, 83},  {0x55FFFF, 6, 87},
    {0xFF5555, 1, 203}, {0xFF55FF, 5, 207}, {0xFFFF55, 3, 227}, {0xFFFFFF, 7, 231},
};
// clang-format on

namespace {

int foregroundOf(uint16_t attr) { return attr & 0x0F; }
int backgroundOf(uint16_t attr) { return (attr >> 4) & 0x07; }
bool blinks(uint16_t attr) { return (attr & 0x80) != 0; }

// The SGR parameters of one colour; `base` is 30 for a foreground, 40 for a background.
std::string colourParameters(Palette palette, int colour, int base) {
    const CgaColour& cga = cgaColours[colour];
    char text[48];
    switch (palette) {
    case Palette::Ansi:
        std::snprintf(text, sizeof text, "%d", (colour >= 8 ? base + 60 : base) + cga.ansi);
        break;
    case Palette::Xterm256:
        std::snprintf(text, sizeof text, "%d;5;%d", base + 8, cga.xterm256);
        break;
    case Palette::Direct:
    case Palette::Mono:  // has no colours to ask for: attributeBytes hands it on first
        std::snprintf(text, sizeof text, "%d;2;%u;%u;%u", base + 8, (cga.rgb >> 16) & 0xFF,
                      (cga.rgb >> 8) & 0xFF, cga.rgb & 0xFF);
        break;
    }
    return text;
}

void addParameter(std::string& parameters, const std::string& parameter) {
    if (!parameters.empty()) parameters += ';';
    parameters += parameter;
}

// The monochrome attributes as bits, and the string of each.
enum MonoBit : uint8_t { Bold = 1, Underline = 2, Reverse = 4, Blink = 8 };

struct MonoString {
    MonoBit bit;
    std::string MonoStrings::*string;
};

constexpr MonoString monoStrings[] = {{Bold, &MonoStrings::bold},
                                      {Underline, &MonoStrings::underline},
                                      {Reverse, &MonoStrings::reverse},
                                      {Blink, &MonoStrings::blink}};

uint8_t monoBitsOf(uint16_t attr) {
    if (attr == DefaultAttr) return 0;
    constexpr int Blue = 1, Intensity = 8;
    uint8_t bits = 0;
    if (backgroundOf(attr) != 0) bits |= Reverse;
    if (foregroundOf(attr) & Intensity) bits |= Bold;
    if ((foregroundOf(attr) & 7) == Blue && backgroundOf(attr) == 0) bits |= Underline;
    if (blinks(attr)) bits |= Blink;
    return bits;
}

std::string monoBytes(const MonoStrings& strings, uint8_t bits) {
    std::string out;
    for (const MonoString& entry : monoStrings)
        if (bits & entry.bit) out += strings.*entry.string;
    return out;
}

}  // namespace

Palette paletteFor(int colours, bool directCapability, const char* colorterm,
                   const char* zeloPalette) {
    constexpr int AnsiColours = 8;
    bool directNamed = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 ||
                                                std::strcmp(colorterm, "24bit") == 0);
    if (colours < AnsiColours && !directNamed) return Palette::Mono;
    if (zeloPalette != nullptr && ::strcasecmp(zeloPalette, "terminal") == 0) return Palette::Ansi;
    if (directNamed || directCapability) return Palette::Direct;
    return colours >= 256 ? Palette::Xterm256 : Palette::Ansi;
}

// Only the parts that change are sent, blink going off as "steady" (SGR 25). A change from an
// unknown state takes a full reset first; from the terminal's default state nothing needs
// resetting.
std::string attributeBytes(Palette palette, const std::string& reset, uint16_t from, bool fromKnown,
                           uint16_t to) {
    if (palette == Palette::Mono)
        return monoAttributeBytes(MonoStrings{}, reset, from, fromKnown, to);
    if (fromKnown && from == to) return {};
    if (to == DefaultAttr) return reset;
    bool fromDefault = fromKnown && from == DefaultAttr;
    bool full = !fromKnown || fromDefault;
    std::string parameters = full && !fromDefault ? "0" : "";
    if (full || foregroundOf(from) != foregroundOf(to))
        addParameter(parameters, colourParameters(palette, foregroundOf(to), 30));
    if (full || backgroundOf(from) != backgroundOf(to))
        addParameter(parameters, colourParameters(palette, backgroundOf(to), 40));
    if (blinks(to) && (full || !blinks(from))) addParameter(parameters, "5");
    if (!full && blinks(from) && !blinks(to)) addParameter(parameters, "25");
    return "\x1b[" + parameters + "m";
}

// Only the terminal's reset takes an attribute off, so a change that drops one starts from it.
std::string monoAttributeBytes(const MonoStrings& strings, const std::string& reset, uint16_t from,
                               bool fromKnown, uint16_t to) {
    const uint8_t have = fromKnown ? monoBitsOf(from) : 0;
    const uint8_t want = monoBitsOf(to);
    if (fromKnown && have == want) return {};
    if (fromKnown && (have & ~want) == 0) return monoBytes(strings, want & ~have);
    return reset + monoBytes(strings, want);
}

}  // namespace zelo
