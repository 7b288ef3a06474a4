// The presenter's parts: the terminal's capability strings, the front buffer of what the
// terminal shows, the geometry that places the model on a terminal of any size, and the
// routine that turns the model into the bytes bringing the terminal up to date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace zelo {

// The strings the presenter and the terminal's set-up send; ANSI forms unless terminfo
// knows the terminal. Colours are always ANSI SGR: the colour map is fixed.
struct TerminalCaps {
    std::string cursorAddress = AnsiCursorAddress;    // cup
    std::string clearScreen = "\x1b[H\x1b[2J";        // clear
    std::string resetAttributes = "\x1b[0m";          // sgr0
    std::string hideCursor = "\x1b[?25l";             // civis
    std::string showCursor = "\x1b[?25h";             // cnorm
    std::string keypadOn;                             // smkx: the keys' terminfo strings apply
    std::string keypadOff;                            // rmkx
    std::string bell = "\a";                          // bel
    bool mouseKey = false;                            // kmous: the terminal reports the mouse

    static constexpr const char* AnsiCursorAddress = "\x1b[%i%p1%d;%p2%dH";
};

extern TerminalCaps termCaps;

// A capability string without its padding delays ("$<5>", "$<2*/>"): they pace slow serial
// lines, and written out they would show as text on the screen.
std::string withoutPadding(std::string_view capability);

// A terminal cell as shown: the glyph's code point and the attribute byte, or DefaultAttr
// for a blank in the terminal's own colours (cells outside the model).
constexpr uint16_t DefaultAttr = 0x100;

struct ShownCell {
    char32_t glyph = U' ';
    uint16_t attr = DefaultAttr;
    bool operator==(const ShownCell&) const = default;
};

// The parts of the model that the last presentation showed, so that an idle wait finds an
// unchanged model with one comparison instead of a pass over every cell.
struct ModelSnapshot {
    bool valid = false;
    int16_t rows = 0;
    int16_t cursorRow = 0;
    int16_t cursorColumn = 0;
    Cell cells[MaxScreenRows][ScreenColumns];
    bool glyphLoaded[256] = {};
    uint8_t glyphs[256][16] = {};
};

// What the terminal shows, as far as the presenter knows. rows 0: nothing is known, so the
// next presentation clears the terminal and shows the whole model.
struct FrontBuffer {
    int16_t rows = 0;
    int16_t columns = 0;
    std::vector<ShownCell> cells;       // [(row - 1) * columns + column - 1]
    uint16_t attr = DefaultAttr;        // the attribute the terminal writes with
    bool attrKnown = false;
    int16_t cursorRow = 1;              // where the terminal's cursor is
    int16_t cursorColumn = 1;
    bool cursorKnown = false;
    bool cursorShown = true;
    bool cursorShownKnown = false;
    ModelSnapshot last;
};

extern FrontBuffer frontBuffer;

// The bytes that bring a terminal of termRows x termColumns from what front says it shows to
// the model: only changed cells, the cursor moved only where the next changed cell is not
// adjacent, an attribute sequence only where the attribute changes, the terminal's cursor
// left on the model's. Nothing at all when nothing changed. Updates front to match.
std::string presentBytes(FrontBuffer& front, const ScreenModel& model, int16_t termRows,
                         int16_t termColumns);

// The terminal's content is unknown (after a resize or the DOS shell): the next presentation
// clears it and shows the whole model.
void frontForget(FrontBuffer& front);

// The bytes that clear a terminal of that size, with front now knowing it blank.
std::string frontClear(FrontBuffer& front, int16_t termRows, int16_t termColumns);

// The glyph a cell's character shows: its CP437 glyph, or for a loaded glyph the quadrant
// block character that best matches the bitmap.
char32_t shownGlyph(const ScreenModel& model, uint8_t ch);
char32_t quadrantGlyph(const uint8_t bitmap[16]);

// The SGR sequence that takes the terminal from attribute `from` (when known) to `to`.
std::string attributeBytes(uint16_t from, bool fromKnown, uint16_t to);

// The cursor-address sequence for a 1-based cell.
std::string cursorBytes(int16_t row, int16_t column);

}  // namespace zelo
