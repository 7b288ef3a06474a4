// EDITLINE, the one-line field every typed answer is given in, and DRAWCURS, its block cursor:
// the cursor's cell shows its own character in the field's colours swapped. The field is
// edited in overwrite mode until Ins; the mouse pointer is held inside the field while it runs.
#include "dialogs/editline.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/geometry.h"
#include "platform/keycode.h"
#include "platform/screen.h"
#include "shared/viewstate.h"

namespace zelo {

namespace {

constexpr int16_t PointerInset = 4;  // the pointer limits lie inside the cells

// The characters a field takes as typed: the printable ASCII characters, and the upper half
// of the code page, which only a character typed in UTF-8 gives (the 8-bit meta form of Alt
// comes as a scan code). The control glyphs below 32 share their codes with control keys.
constexpr int16_t FirstPrintable = 32;
constexpr int16_t LastPrintable = 126;
constexpr int16_t FirstUpperHalf = 128;
constexpr int16_t LastUpperHalf = 255;

bool isTypedCharacter(int16_t code) {
    return (code >= FirstPrintable && code <= LastPrintable) ||
           (code >= FirstUpperHalf && code <= LastUpperHalf);
}

// What DRAWCURS remembers between calls: the cell it last drew the cursor on and the colours
// that cell had before.
struct CursorMemory {
    bool known = false;
    int16_t row = 0;
    int16_t column = 0;
    int16_t savedFg = 0;
    int16_t savedBg = 0;
};

CursorMemory cursorMemory;

// One call of EDITLINE: where the field is, what it shows and where its cursor stands.
struct Field {
    int16_t column;
    int16_t row;
    int16_t width;
    int16_t fg;
    int16_t bg;
    Text text;  // exactly width characters
    int16_t cursorColumn;
    bool insertMode = false;  // Ins switches it on for the rest of the call; no key turns it off
};

int16_t place(const Field& field) {
    return static_cast<int16_t>(field.cursorColumn - field.column + 1);
}

void rewriteField(const Field& field) {
    SETCURS(field.row, field.column);
    PUTTEXT(field.text);
}

void drawCursor(const Field& field) { DRAWCURS(field.cursorColumn, field.row, field.fg, field.bg); }

int16_t pixelOf(int16_t cell) { return static_cast<int16_t>(PixelsPerCell * cell - PointerInset); }

// The pointer may reach the field's cells and nothing else; clicks made before the question
// are dropped.
void confinePointer(const Field& field) {
    int16_t left = 0;
    int16_t right = 0;
    MSLIMIT(pixelOf(field.column), pixelOf(field.row),
            pixelOf(static_cast<int16_t>(field.column + field.width - 1)), pixelOf(field.row));
    MSMOVE(field.row, field.column);
    MSPRESS(left, right);
}

// The whole screen is the pointer's again, and it goes back where it was.
void freePointer(int16_t row, int16_t column) {
    MSLIMIT(1, 1, 640, 200);
    MSMOVE(row, column);
    MSSHOW();
}

// With no key waiting the pointer speaks: the cursor follows it, and a click of either button
// accepts the field. The pointer is held on the field's cells, so the cursor stays on them.
Text pointerKey(Field& field) {
    int16_t row = 0;
    int16_t column = 0;
    MSSTATE(row, column);
    if (column != field.cursorColumn) {
        field.cursorColumn = column;
        drawCursor(field);
    }
    int16_t left = 0;
    int16_t right = 0;
    MSPRESS(left, right);
    return left + right > 0 ? Text(1, key::Enter) : Text();
}

void typeCharacter(Field& field, int16_t code) {
    int16_t p = place(field);
    if (field.insertMode) STRINS(field.text, p);
    field.text[p - 1] = static_cast<char>(code);
    rewriteField(field);
    if (p < field.width) ++field.cursorColumn;
    drawCursor(field);
}

void backspace(Field& field) {
    int16_t p = place(field);
    if (p <= 1) return;
    STRDEL(field.text, p - 1);
    --field.cursorColumn;
    rewriteField(field);
    drawCursor(field);
}

void deleteHere(Field& field) {
    STRDEL(field.text, place(field));
    rewriteField(field);
    drawCursor(field);
}

void moveCursor(Field& field, int16_t step) {
    int16_t p = static_cast<int16_t>(place(field) + step);
    if (p < 1 || p > field.width) return;
    field.cursorColumn = static_cast<int16_t>(field.cursorColumn + step);
    drawCursor(field);
}

// One key on the field; true when it ends the call, with its result.
bool actOnKey(Field& field, int16_t code, const Text& initialText, Text& result) {
    switch (code) {
    case key::Enter: result = STRIPR(field.text); return true;
    case key::Esc: result = initialText; return true;
    case key::Backspace: backspace(field); return false;
    case key::Left: moveCursor(field, -1); return false;
    case key::Right: moveCursor(field, 1); return false;
    case key::Ins: field.insertMode = true; return false;
    case key::Del: deleteHere(field); return false;
    case key::NoGlyph: BEEP(); return false;  // a character the field could not show
    default:
        if (isTypedCharacter(code)) typeCharacter(field, code);
        return false;
    }
}

// The initial text cut or padded with blanks to the field's width.
Text fieldText(const Text& initialText, int16_t width) {
    Text text = TAKELEFT(initialText, width);
    text.resize(static_cast<size_t>(width), ' ');
    return text;
}

// A text of width or more characters would put the cursor past the field: it starts on the
// last cell instead.
int16_t firstCursorColumn(int16_t column, const Text& initialText, int16_t width) {
    int32_t offset = std::min<int32_t>(static_cast<int32_t>(initialText.size()), width - 1);
    return static_cast<int16_t>(column + offset);
}

}  // namespace

Text EDITLINE(int16_t column, int16_t row, const Text& initialText, int16_t width, int16_t fg,
              int16_t bg) {
    int16_t pointerRow = 0;
    int16_t pointerColumn = 0;
    if (viewState.mouseButtons > 0) {
        MSSTATE(pointerRow, pointerColumn);
        MSHIDE();
    }
    Field field{column,
                row,
                width,
                fg,
                bg,
                fieldText(initialText, width),
                firstCursorColumn(column, initialText, width)};
    SETCOLOR(fg, bg);
    rewriteField(field);
    if (viewState.mouseButtons != 0) confinePointer(field);
    DRAWCURS(static_cast<int16_t>(-field.cursorColumn), static_cast<int16_t>(-row), fg, bg);

    Text result;
    for (;;) {
        Text key = typingKey();
        if (key.empty() && viewState.mouseButtons != 0) key = pointerKey(field);
        if (actOnKey(field, keyCodeOf(key), initialText, result)) break;
    }

    PAINTBOX(row, field.cursorColumn, row, field.cursorColumn, ATTRBYTE(fg, bg), 0, 0);
    if (viewState.mouseButtons > 0) freePointer(pointerRow, pointerColumn);
    return result;
}

// A negative column and row begin a new question: the cell remembered from an earlier one has
// been drawn over since and is not restored.
void DRAWCURS(int16_t column, int16_t row, int16_t fg, int16_t bg) {
    bool newQuestion = column < 0;
    auto c = static_cast<int16_t>(newQuestion ? -column : column);
    auto r = static_cast<int16_t>(newQuestion ? -row : row);
    if (newQuestion) {
        cursorMemory.known = false;
    } else if (cursorMemory.known && (cursorMemory.row != r || cursorMemory.column != c)) {
        SETCOLOR(cursorMemory.savedFg, cursorMemory.savedBg);
        SETCURS(cursorMemory.row, cursorMemory.column);
        PUTTEXT(CHARTEXT(SCRCHAR(cursorMemory.row, cursorMemory.column)));
    }
    int16_t attr = SCRATTR(r, c);
    cursorMemory =
        CursorMemory{true, r, c, static_cast<int16_t>(attr % 16), static_cast<int16_t>(attr / 16)};

    // The field's foreground becomes the background in its dark form. Its low three bits are
    // what the colour rule keeps of a background, so a blinking bright foreground (24 to 31)
    // swaps like any other instead of asking for a background beyond 15.
    Text character = CHARTEXT(SCRCHAR(r, c));
    SETCOLOR(bg, static_cast<int16_t>(fg & 7));
    SETCURS(r, c);
    PUTTEXT(character);
    if (viewState.mouseButtons != 0) MSMOVE(r, c);
    SETCOLOR(fg, bg);
}

}  // namespace zelo
