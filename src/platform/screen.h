// The screen model: rows x 80 cells of (CP437 character, attribute), the cursor, the current
// colour, the DOS scrolling rules, the loaded glyphs, the bell count and the queue of pending
// key texts. Every screen operation works on the model; the terminal presenter shows it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/text.h"

namespace zelo {

constexpr int16_t ScreenColumns = 80;
constexpr int16_t MaxScreenRows = 50;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
};

struct ScreenModel {
    int16_t rows = 25;
    Cell cells[MaxScreenRows][ScreenColumns];   // [row - 1][column - 1]
    int16_t cursorRow = 1;
    int16_t cursorColumn = 1;
    bool wrapPending = false;      // a character went into column 80; the next one wraps first
    uint8_t colorAttr = 0x07;      // what SETCOLOR chose, by the colour rule
    int32_t beepCount = 0;
    bool glyphLoaded[256] = {};
    uint8_t glyphs[256][16] = {};
    std::deque<Text> pendingKeys;  // key texts GETKEY hands out: one char, or NUL + scan code
};

extern ScreenModel screen;

void SETCURS(int16_t row, int16_t column);
void SETCOLOR(int16_t fg, int16_t bg);
void CLRSCRN();
void PUTTEXT(const Text& text);
void PUTLINE(const Text& text);
void CLREOL();
void SETROWS(int16_t rows);
int16_t SCRCHAR(int16_t row, int16_t column);
int16_t SCRATTR(int16_t row, int16_t column);
void MAKEATTR(int16_t fg, int16_t bg, int16_t& attr);
int16_t ATTRBYTE(int16_t fg, int16_t bg);
void FASTPUT(const Text& text, int16_t row, int16_t column, int16_t attr, int16_t page, int16_t noWait);
void PAINTBOX(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr, int16_t page,
              int16_t noWait);
int16_t HASEGA();
int16_t HASVGA();
void LOADGLYPH(int16_t code, const Text& glyph);   // glyph: 16 bytes, top row first
void ROMFONT();
Text GETKEY();
void BEEP();

// The KeyCode of a key text: minus the scan code for two characters, the code for one, 0 for none.
int16_t keyCodeOf(const Text& key);

}  // namespace zelo
