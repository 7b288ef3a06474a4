// The presenter: the model compared cell by cell with a front buffer of what the terminal
// shows, and only the difference written, as one string of bytes. Also the geometry that
// places the model on a terminal of any size, the CGA-to-ANSI colour map and the glyph map.
#include "platform/presenter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include "bytes/cp437.h"
#include "platform/geometry.h"

// term.h names every capability as a macro; only tiparm is wanted here.
#include <term.h>
#undef bell
#undef columns
#undef lines

namespace zelo {

TerminalCaps termCaps;
FrontBuffer frontBuffer;

namespace {

// CGA colour number to ANSI colour number: blue and red, cyan and brown swap places.
constexpr int ansiOfCga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The quadrant block characters by lit quarters: top-left 8, top-right 4, bottom-left 2,
// bottom-right 1.
constexpr char32_t quadrantBlocks[16] = {
    U' ',   0x2597, 0x2596, 0x2584, 0x259D, 0x2590, 0x259E, 0x259F,
    0x2598, 0x259A, 0x258C, 0x2599, 0x2580, 0x259C, 0x259B, 0x2588,
};

int foregroundSgr(uint16_t attr) {
    int fg = attr & 0x0F;
    return (fg < 8 ? 30 : 90) + ansiOfCga[fg & 7];
}
int backgroundSgr(uint16_t attr) { return 40 + ansiOfCga[(attr >> 4) & 7]; }
bool blinks(uint16_t attr) { return (attr & 0x80) != 0; }

// The glyph of every code for one presentation, loaded glyphs included.
using GlyphTable = std::array<char32_t, 256>;

GlyphTable glyphTableOf(const ScreenModel& model) {
    GlyphTable table;
    for (int code = 0; code < 256; ++code) table[code] = shownGlyph(model, static_cast<uint8_t>(code));
    return table;
}

ShownCell wantedCell(const ScreenModel& model, const GlyphTable& glyphs, int16_t modelRow,
                     int16_t column) {
    if (modelRow == 0 || column > ScreenColumns) return ShownCell {};
    const Cell& cell = model.cells[modelRow - 1][column - 1];
    return ShownCell {glyphs[cell.ch], cell.attr};
}

void moveCursor(FrontBuffer& front, std::string& out, int16_t row, int16_t column) {
    if (front.cursorKnown && front.cursorRow == row && front.cursorColumn == column) return;
    out += cursorBytes(row, column);
    front.cursorRow = row;
    front.cursorColumn = column;
    front.cursorKnown = true;
}

// After a write into the last column the terminal waits to wrap; the cursor column is then
// past every cell, so the next cell always gets an explicit move.
void writeCell(FrontBuffer& front, std::string& out, int16_t row, int16_t column,
               const ShownCell& want) {
    moveCursor(front, out, row, column);
    if (!front.attrKnown || front.attr != want.attr) {
        out += attributeBytes(front.attr, front.attrKnown, want.attr);
        front.attr = want.attr;
        front.attrKnown = true;
    }
    appendUtf8(out, want.glyph);
    front.cells[(row - 1) * front.columns + column - 1] = want;
    front.cursorColumn = static_cast<int16_t>(column + 1);
}

// The terminal's cursor goes where the model's is, hidden when that cell is not shown.
void placeCursor(FrontBuffer& front, std::string& out, const ScreenModel& model) {
    int16_t row = terminalRowOf(model.cursorRow, front.rows, model.rows);
    int16_t column = std::clamp<int16_t>(model.cursorColumn, 1, ScreenColumns);
    bool shown = row != 0 && column <= front.columns;
    if (shown) moveCursor(front, out, row, column);
    if (front.cursorShownKnown && front.cursorShown == shown) return;
    out += shown ? termCaps.showCursor : termCaps.hideCursor;
    front.cursorShown = shown;
    front.cursorShownKnown = true;
}

// The length of the padding delay at the start of text, 0 when it starts with none: "$<", a
// number of milliseconds (digits, at most one point), the "*" and "/" flags, ">".
size_t paddingLength(std::string_view text) {
    if (!text.starts_with("$<")) return 0;
    size_t end = text.find('>');
    if (end == std::string_view::npos) return 0;
    std::string_view delay = text.substr(2, end - 2);
    size_t flags = std::min(delay.find_first_of("*/"), delay.size());
    std::string_view number = delay.substr(0, flags);
    bool isNumber = number.find_first_not_of("0123456789.") == std::string_view::npos &&
                    std::count(number.begin(), number.end(), '.') <= 1 &&
                    number.find_first_of("0123456789") != std::string_view::npos;
    bool onlyFlags = delay.substr(flags).find_first_not_of("*/") == std::string_view::npos;
    return isNumber && onlyFlags ? end + 1 : 0;
}

bool sameAsLast(const ModelSnapshot& last, const ScreenModel& model) {
    return last.valid && last.rows == model.rows && last.cursorRow == model.cursorRow &&
           last.cursorColumn == model.cursorColumn &&
           std::memcmp(last.cells, model.cells, sizeof last.cells) == 0 &&
           std::memcmp(last.glyphLoaded, model.glyphLoaded, sizeof last.glyphLoaded) == 0 &&
           std::memcmp(last.glyphs, model.glyphs, sizeof last.glyphs) == 0;
}

void remember(ModelSnapshot& last, const ScreenModel& model) {
    last.valid = true;
    last.rows = model.rows;
    last.cursorRow = model.cursorRow;
    last.cursorColumn = model.cursorColumn;
    std::memcpy(last.cells, model.cells, sizeof last.cells);
    std::memcpy(last.glyphLoaded, model.glyphLoaded, sizeof last.glyphLoaded);
    std::memcpy(last.glyphs, model.glyphs, sizeof last.glyphs);
}

}  // namespace

std::string withoutPadding(std::string_view capability) {
    std::string out;
    for (size_t at = 0; at < capability.size();) {
        size_t padding = paddingLength(capability.substr(at));
        if (padding == 0) out += capability[at];
        at += std::max<size_t>(padding, 1);
    }
    return out;
}

char32_t quadrantGlyph(const uint8_t bitmap[16]) {
    int lit[4] = {0, 0, 0, 0};   // top-left, top-right, bottom-left, bottom-right
    for (int row = 0; row < 16; ++row) {
        int half = row < 8 ? 0 : 2;
        lit[half] += std::popcount(static_cast<unsigned>(bitmap[row] & 0xF0));
        lit[half + 1] += std::popcount(static_cast<unsigned>(bitmap[row] & 0x0F));
    }
    constexpr int HalfOfQuarter = 16;   // a quarter is 4 x 8 pixels
    int index = 0;
    for (int quarter = 0; quarter < 4; ++quarter)
        if (lit[quarter] >= HalfOfQuarter) index |= 8 >> quarter;
    return quadrantBlocks[index];
}

char32_t shownGlyph(const ScreenModel& model, uint8_t ch) {
    return model.glyphLoaded[ch] ? quadrantGlyph(model.glyphs[ch]) : cp437Unicode[ch];
}

// Colour 0 is always written as ANSI black, never as the terminal's default colour. Blink
// going off needs a full reset; everything else sends only the parts that changed.
std::string attributeBytes(uint16_t from, bool fromKnown, uint16_t to) {
    if (fromKnown && from == to) return {};
    if (to == DefaultAttr) return termCaps.resetAttributes;
    char buffer[32];
    bool full = !fromKnown || from == DefaultAttr || (blinks(from) && !blinks(to));
    if (full) {
        std::snprintf(buffer, sizeof buffer, "\x1b[0;%d;%d%sm", foregroundSgr(to),
                      backgroundSgr(to), blinks(to) ? ";5" : "");
        return buffer;
    }
    std::string parts;
    auto add = [&parts](int code) {
        parts += parts.empty() ? "" : ";";
        parts += std::to_string(code);
    };
    if (foregroundSgr(from) != foregroundSgr(to)) add(foregroundSgr(to));
    if (backgroundSgr(from) != backgroundSgr(to)) add(backgroundSgr(to));
    if (!blinks(from) && blinks(to)) add(5);
    return "\x1b[" + parts + "m";
}

std::string cursorBytes(int16_t row, int16_t column) {
    if (termCaps.cursorAddress == TerminalCaps::AnsiCursorAddress) {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "\x1b[%d;%dH", row, column);
        return buffer;
    }
    const char* bytes = tiparm(termCaps.cursorAddress.c_str(), row - 1, column - 1);
    return bytes != nullptr ? bytes : "";
}

void frontForget(FrontBuffer& front) { front = FrontBuffer {}; }

std::string frontClear(FrontBuffer& front, int16_t termRows, int16_t termColumns) {
    front.rows = termRows;
    front.columns = termColumns;
    front.cells.assign(static_cast<size_t>(termRows) * termColumns, ShownCell {});
    front.attr = DefaultAttr;
    front.attrKnown = true;
    front.cursorRow = 1;
    front.cursorColumn = 1;
    front.cursorKnown = true;
    front.last.valid = false;
    return termCaps.resetAttributes + termCaps.clearScreen;
}

std::string presentBytes(FrontBuffer& front, const ScreenModel& model, int16_t termRows,
                         int16_t termColumns) {
    std::string out;
    bool sameSize = front.rows == termRows && front.columns == termColumns;
    if (sameSize && sameAsLast(front.last, model)) return out;
    if (!sameSize) out += frontClear(front, termRows, termColumns);
    const GlyphTable glyphs = glyphTableOf(model);
    for (int16_t row = 1; row <= termRows; ++row) {
        int16_t modelRow = modelRowOf(row, termRows, model.rows);
        const ShownCell* shown =
            &front.cells[static_cast<size_t>(row - 1) * static_cast<size_t>(termColumns)];
        for (int16_t column = 1; column <= termColumns; ++column) {
            ShownCell want = wantedCell(model, glyphs, modelRow, column);
            if (shown[column - 1] == want) continue;
            writeCell(front, out, row, column, want);
        }
    }
    placeCursor(front, out, model);
    remember(front.last, model);
    return out;
}

}  // namespace zelo
