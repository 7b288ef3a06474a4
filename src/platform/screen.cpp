// The screen model and every operation on it: output through the cursor with the DOS
// scrolling area, deferred wrap and control codes; direct cell access; the attribute and
// colour rules; the loaded glyphs and the bell count. Pure: nothing here reaches the terminal.
#include "platform/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/fatal.h"

namespace zelo {

ScreenModel screen;

namespace {

constexpr uint8_t Blank = ' ';
constexpr size_t GlyphBytes = sizeof screen.glyphs[0];

// The codes that output through the cursor takes as controls rather than glyphs.
enum ControlCode : uint8_t {
    Bell = 7,
    Tab = 9,
    LineFeed = 10,
    HomeCursor = 11,
    FormFeed = 12,
    CarriageReturn = 13,
    CursorRight = 28,
    CursorLeft = 29,
    CursorUp = 30,
    CursorDown = 31,
};

struct CursorStep {
    int16_t rows;
    int16_t columns;
};

// Codes 28 to 31 in order: right, left, up, down.
constexpr CursorStep cursorSteps[] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};

[[noreturn]] void illegalCall() { FATALERR("Illegal function call"); }

bool onScreen(int row, int column) {
    return row >= 1 && row <= screen.rows && column >= 1 && column <= ScreenColumns;
}

Cell& cellAt(int row, int column) { return screen.cells[row - 1][column - 1]; }

// The last row of the scrolling area; the row below it is the bottom row.
int16_t scrollAreaEnd() { return static_cast<int16_t>(screen.rows - 1); }

void blankRows(int first, int last, uint8_t attr) {
    for (int row = first; row <= last; ++row)
        std::fill(std::begin(screen.cells[row - 1]), std::end(screen.cells[row - 1]),
                  Cell{Blank, attr});
}

void homeCursor() {
    screen.cursorRow = 1;
    screen.cursorColumn = 1;
    screen.wrapPending = false;
}

// Rows 2 to rows - 1 move up one; the freed last row of the area takes the current colour.
void scrollArea() {
    int16_t last = scrollAreaEnd();
    std::memmove(screen.cells[0], screen.cells[1], sizeof screen.cells[0] * (last - 1));
    blankRows(last, last, screen.colorAttr);
}

// A line end from any row: the next row, or on the area's last row and on the bottom row a
// scroll that leaves the cursor on the area's last row. A pending wrap is absorbed, so text
// that filled column 80 and then ends its line advances one row, not two.
void endLine() {
    screen.wrapPending = false;
    screen.cursorColumn = 1;
    if (screen.cursorRow >= scrollAreaEnd()) {
        scrollArea();
        screen.cursorRow = scrollAreaEnd();
    } else {
        ++screen.cursorRow;
    }
}

void drawGlyph(uint8_t code) {
    if (screen.wrapPending) endLine();
    cellAt(screen.cursorRow, screen.cursorColumn) = Cell{code, screen.colorAttr};
    if (screen.cursorColumn < ScreenColumns)
        ++screen.cursorColumn;
    else
        screen.wrapPending = true;
}

// Blanks up to the next tab stop. From column 73 on the stop lies past the edge: the blanks
// fill the row and leave the wrap pending, as a printed character would.
void writeTab() {
    do {
        drawGlyph(Blank);
    } while (!screen.wrapPending && (screen.cursorColumn - 1) % TabStop != 0);
}

// The cursor controls stay inside the screen: a step over an edge leaves the cursor on that
// edge. Like a terminal's cursor movement they cancel a pending wrap, so after a step the
// next character lands on the cursor's cell.
void stepCursor(CursorStep step) {
    screen.wrapPending = false;
    screen.cursorRow =
        std::clamp<int16_t>(static_cast<int16_t>(screen.cursorRow + step.rows), 1, screen.rows);
    screen.cursorColumn = std::clamp<int16_t>(
        static_cast<int16_t>(screen.cursorColumn + step.columns), 1, ScreenColumns);
}

void putCharacter(uint8_t code) {
    switch (code) {
    case Bell: BEEP(); return;
    case Tab: writeTab(); return;
    case LineFeed:
    case CarriageReturn: endLine(); return;
    case HomeCursor: homeCursor(); return;
    case FormFeed:
        blankRows(1, scrollAreaEnd(), screen.colorAttr);
        homeCursor();
        return;
    case CursorRight:
    case CursorLeft:
    case CursorUp:
    case CursorDown: stepCursor(cursorSteps[code - CursorRight]); return;
    default: drawGlyph(code);
    }
}

void putCharacters(const Text& text) {
    for (char byte : text) putCharacter(static_cast<uint8_t>(byte));
}

int16_t blinkBit(int16_t fg) { return (fg & 16) != 0 ? 128 : 0; }

}  // namespace

// ---- output through the cursor ----

void SETCURS(int16_t row, int16_t column) {
    if (!onScreen(row, column)) illegalCall();
    screen.cursorRow = row;
    screen.cursorColumn = column;
    screen.wrapPending = false;
}

// The colour rule: only bits 0 to 2 of the background count, unlike the attribute rule.
void SETCOLOR(int16_t fg, int16_t bg) {
    if (fg < 0 || fg > 31 || bg < 0 || bg > 15) illegalCall();
    screen.colorAttr = static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4) | blinkBit(fg));
}

void CLRSCRN() {
    blankRows(1, screen.rows, screen.colorAttr);
    homeCursor();
}

void screenPut(const Text& text) { putCharacters(text); }

void screenEndLine() { endLine(); }

// The blanks take the attribute already under the cursor, so a bar stays a bar whatever
// colour is current. The model keeps a cursor past the edge on column 80.
void CLREOL() {
    Cell* row = screen.cells[screen.cursorRow - 1];
    uint8_t attr = row[screen.cursorColumn - 1].attr;
    std::fill(row + screen.cursorColumn - 1, row + ScreenColumns, Cell{Blank, attr});
}

// The terminal shows whatever row count the model has (it keeps the bottom row on its own
// last row), so any of the three adapter sizes is accepted; the callers redraw after it.
void SETROWS(int16_t rows) {
    if (rows != 25 && rows != EgaRows && rows != VgaRows) illegalCall();
    screen.rows = rows;
    blankRows(1, MaxScreenRows, screen.colorAttr);
    homeCursor();
}

// ---- direct screen access ----

int16_t SCRCHAR(int16_t row, int16_t column) {
    if (!onScreen(row, column)) illegalCall();
    uint8_t code = cellAt(row, column).ch;
    return code == 0 ? Blank : code;
}

int16_t SCRATTR(int16_t row, int16_t column) {
    if (!onScreen(row, column)) illegalCall();
    return cellAt(row, column).attr;
}

// The attribute rule: a background of 8 to 15 lands its bit 3 on the blink bit.
int16_t ATTRBYTE(int16_t fg, int16_t bg) {
    return static_cast<int16_t>((fg & 15) | ((bg & 15) << 4) | blinkBit(fg));
}

void MAKEATTR(int16_t fg, int16_t bg, int16_t& attr) { attr = ATTRBYTE(fg, bg); }

// Cells follow each other as in display memory, so the text runs on into the next row; it
// stops at the end of the screen, and a start off the screen writes nothing. Only page 0
// exists here, so the page is ignored as a monochrome adapter ignores it; the retrace wait
// has no counterpart on a terminal.
void FASTPUT(const Text& text, int16_t row, int16_t column, int16_t attr, int16_t, int16_t) {
    if (!onScreen(row, column)) return;
    size_t first = static_cast<size_t>(row - 1) * ScreenColumns + (column - 1);
    size_t room = static_cast<size_t>(screen.rows) * ScreenColumns - first;
    size_t count = std::min(text.size(), room);
    for (size_t i = 0; i < count; ++i) {
        size_t at = first + i;
        screen.cells[at / ScreenColumns][at % ScreenColumns] =
            Cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
    }
}

// An inverted rectangle paints nothing; the part of a rectangle off the screen is cut away.
void PAINTBOX(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr, int16_t,
              int16_t) {
    int firstRow = std::max<int>(top, 1);
    int lastRow = std::min<int>(bottom, screen.rows);
    int firstColumn = std::max<int>(left, 1);
    int lastColumn = std::min<int>(right, ScreenColumns);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            cellAt(row, column).attr = static_cast<uint8_t>(attr);
}

// ---- adapter and font ----

// A glyph shorter than 16 bytes leaves its lower pixel rows dark; a code outside the font's
// 256 characters loads nothing.
void LOADGLYPH(int16_t code, const Text& glyph) {
    if (code < 0 || code > 255) return;
    uint8_t* bitmap = screen.glyphs[code];
    size_t count = std::min(glyph.size(), GlyphBytes);
    std::fill(bitmap, bitmap + GlyphBytes, 0);
    std::copy(glyph.begin(), glyph.begin() + static_cast<std::ptrdiff_t>(count), bitmap);
    screen.glyphLoaded[code] = true;
}

void ROMFONT() {
    std::fill(std::begin(screen.glyphLoaded), std::end(screen.glyphLoaded), false);
    for (auto& bitmap : screen.glyphs) std::fill(std::begin(bitmap), std::end(bitmap), 0);
}

// ---- keyboard and sound ----

// The model counts the bell; the terminal rings it with the next presentation.
void BEEP() { ++screen.beepCount; }

}  // namespace zelo
