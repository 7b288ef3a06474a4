// The colours the terminal is sent for the sixteen CGA colour numbers: the terminal's own
// sixteen ANSI colours, the xterm-256 entries nearest the CGA palette, or the CGA palette's
// exact RGB, or on a terminal without colours the attributes it has instead; which of them a
// terminal gets; and the bytes between two attributes.
#pragma once

#include <cstdint>
#include <string>

namespace zelo {

enum class Palette : uint8_t {
    Ansi,      // the terminal's sixteen colours, whatever its theme makes of them
    Xterm256,  // the fixed colour cube and grey ramp of a 256-colour terminal
    Direct,    // 24-bit RGB
    Mono,      // no colours: reverse video, bold, underline and blink, as a monochrome adapter
};

struct CgaColour {
    uint32_t rgb;      // 0xRRGGBB as the CGA adapter shows it
    uint8_t ansi;      // ANSI colour number 0-7; colours 8-15 use the bright forms
    uint8_t xterm256;  // the nearest entry of the fixed part (16-255) of the 256 palette
};

extern const CgaColour cgaColours[16];

// 256 colours (terminfo colors >= 256) or direct colour (COLORTERM "truecolor" or "24bit",
// terminfo RGB or Tc) draw the CGA palette, unless ZELO_PALETTE is "terminal": then, as on
// terminals of fewer colours, the terminal's own sixteen are used. A terminal with fewer than
// eight colours gets the monochrome form, unless COLORTERM names direct colour.
Palette paletteFor(int colours, bool directCapability, const char* colorterm,
                   const char* zeloPalette);

// A terminal's own strings for the attributes the monochrome form draws with (terminfo bold,
// smul, rev or else smso, blink); one the terminal lacks is empty and that attribute is left
// out.
struct MonoStrings {
    std::string bold = "\x1b[1m";
    std::string underline = "\x1b[4m";
    std::string reverse = "\x1b[7m";
    std::string blink = "\x1b[5m";
};

// A terminal cell's attribute as ZELO sends it: a CGA attribute byte (bits 0-3 foreground,
// 4-6 background, 7 blink), or DefaultAttr for a blank in the terminal's own colours.
constexpr uint16_t DefaultAttr = 0x100;

// The SGR sequence that takes the terminal from attribute `from` (when known) to `to`;
// `reset` is the terminal's own sequence for its default colours (sgr0). The monochrome form
// is sent in the ANSI attributes' strings here.
std::string attributeBytes(Palette palette, const std::string& reset, uint16_t from, bool fromKnown,
                           uint16_t to);

// The same for the monochrome form, by the monochrome adapter's rule: a background that is not
// black is reverse video, the foreground's intensity bit bold, blue on black underlined, the
// blink bit blink.
std::string monoAttributeBytes(const MonoStrings& strings, const std::string& reset, uint16_t from,
                               bool fromKnown, uint16_t to);

}  // namespace zelo
