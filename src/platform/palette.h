// The colours the terminal is sent for the sixteen CGA colour numbers: the terminal's own
// sixteen ANSI colours, the xterm-256 entries nearest the CGA palette, or the CGA palette's
// exact RGB; which of them a terminal gets; and the SGR bytes between two attributes.
#pragma once

#include <cstdint>
#include <string>

namespace zelo {

enum class Palette : uint8_t {
    Ansi,      // the terminal's sixteen colours, whatever its theme makes of them
    Xterm256,  // the fixed colour cube and grey ramp of a 256-colour terminal
    Direct,    // 24-bit RGB
};

struct CgaColour {
    uint32_t rgb;      // 0xRRGGBB as the CGA adapter shows it
    uint8_t ansi;      // ANSI colour number 0-7; colours 8-15 use the bright forms
    uint8_t xterm256;  // the nearest entry of the fixed part (16-255) of the 256 palette
};

extern const CgaColour cgaColours[16];

// 256 colours (terminfo colors >= 256) or direct colour (COLORTERM "truecolor" or "24bit",
// terminfo RGB or Tc) draw the CGA palette, unless ZELO_PALETTE is "terminal": then, as on
// terminals of fewer colours, the terminal's own sixteen are used.
Palette paletteFor(int colours, bool directCapability, const char* colorterm,
                   const char* zeloPalette);

// A terminal cell's attribute as ZELO sends it: a CGA attribute byte (bits 0-3 foreground,
// 4-6 background, 7 blink), or DefaultAttr for a blank in the terminal's own colours.
constexpr uint16_t DefaultAttr = 0x100;

// The SGR sequence that takes the terminal from attribute `from` (when known) to `to`;
// `reset` is the terminal's own sequence for its default colours (sgr0).
std::string attributeBytes(Palette palette, const std::string& reset, uint16_t from, bool fromKnown,
                           uint16_t to);

}  // namespace zelo
