// The screen model: rows x 80 cells of (CP437 character, attribute), the cursor, the current
// colour, the DOS scrolling rules, the loaded glyphs, the bell count and the queue of pending
// key texts. Every operation here works on the model alone; the terminal presenter shows it,
// and the operations that also reach the terminal are in console.h.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/text.h"

namespace zelo {

constexpr int16_t ScreenColumns = 80;
constexpr int16_t MaxScreenRows = 50;
constexpr int16_t EgaRows = 43;  // the row counts of the EGA and VGA text screens
constexpr int16_t VgaRows = 50;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
};

struct ScreenModel {
    int16_t rows = 25;
    Cell cells[MaxScreenRows][ScreenColumns];  // [row - 1][column - 1]
    int16_t cursorRow = 1;
    int16_t cursorColumn = 1;
    bool wrapPending = false;  // a character went into column 80; the next one wraps first
    uint8_t colorAttr = 0x07;  // what SETCOLOR chose, by the colour rule
    int32_t beepCount = 0;
    bool glyphLoaded[256] = {};
    uint8_t glyphs[256][16] = {};
    std::deque<Text> pendingKeys;  // key texts GETKEY hands out: one char, or NUL + scan code
};

extern ScreenModel screen;

void SETCURS(int16_t row, int16_t column);
void SETCOLOR(int16_t fg, int16_t bg);
void CLRSCRN();
// Output through the cursor on the model alone; PUTTEXT and PUTLINE (console.h) are these
// plus the plain line output.
void screenPut(const Text& text);
void screenEndLine();
void CLREOL();
void SETROWS(int16_t rows);
int16_t SCRCHAR(int16_t row, int16_t column);
int16_t SCRATTR(int16_t row, int16_t column);
void MAKEATTR(int16_t fg, int16_t bg, int16_t& attr);
int16_t ATTRBYTE(int16_t fg, int16_t bg);
void FASTPUT(const Text& text, int16_t row, int16_t column, int16_t attr, int16_t page,
             int16_t noWait);
void PAINTBOX(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr, int16_t page,
              int16_t noWait);
void LOADGLYPH(int16_t code, const Text& glyph);  // glyph: 16 bytes, top row first
void ROMFONT();
void BEEP();

}  // namespace zelo
