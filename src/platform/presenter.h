// The presenter's parts: the front buffer of what the terminal shows, the glyph map, and the
// routine that turns the model into the bytes bringing the terminal up to date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glyphs.h"
#include "platform/screen.h"
#include "platform/termpen.h"

namespace zelo {

// A terminal cell as shown: the glyph's code point and the attribute byte, or DefaultAttr
// for a blank in the terminal's own colours (cells outside the model).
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
    std::vector<ShownCell> cells;   // [(row - 1) * columns + column - 1]
    std::vector<ShownCell> wanted;  // what the presentation under way must leave there
    TermPen pen;                    // the terminal's cursor and colours
    bool cursorShown = true;        // a terminal starts with its cursor shown
    bool cursorShownKnown = true;
    ModelSnapshot last;
};

extern FrontBuffer frontBuffer;

// The bytes that bring a terminal of termRows x termColumns from what front says it shows to
// the model, as few as the terminal's capabilities allow: rows that moved by whole lines are
// scrolled and only the rows that are new drawn; a row's blank tail is erased; a whole
// terminal to redraw is cleared first; of the unchanged cells none is written unless that is
// shorter than moving past it; no colour is sent that the terminal already has. The
// terminal's cursor is left on the model's. Nothing at all when nothing changed. Updates
// front to match.
std::string presentBytes(FrontBuffer& front, const ScreenModel& model, int16_t termRows,
                         int16_t termColumns);

// The terminal's content is unknown (after a resize or the DOS shell): the next presentation
// clears it and shows the whole model.
void frontForget(FrontBuffer& front);

}  // namespace zelo
