// What the terminal offers and what it is doing: its capability strings and flags, and the pen,
// the terminal's cursor and colours as the presenter's bytes go out, with the routines that move
// and colour it, write, erase and scroll by the fewest bytes the capabilities allow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/palette.h"

namespace zelo {

// The strings the presenter and the terminal's set-up send. The defaults are the ANSI forms
// that any VT100-like terminal understands; with terminfo for the terminal, its own strings
// replace them, and a capability it lacks is empty and never sent (the first three keep their
// ANSI form: the presenter cannot do without them).
struct TerminalCaps {
    std::string cursorAddress = AnsiCursorAddress;  // cup
    std::string clearScreen = "\x1b[H\x1b[2J";      // clear
    std::string resetAttributes = "\x1b[0m";        // sgr0
    std::string hideCursor = "\x1b[?25l";           // civis
    std::string showCursor = "\x1b[?25h";           // cnorm
    std::string keypadOn;                           // smkx: the keys' terminfo strings apply
    std::string keypadOff;                          // rmkx
    std::string bell = "\a";                        // bel
    bool mouseKey = false;                          // kmous: the terminal reports the mouse

    std::string cursorHome = "\x1b[H";                 // home
    std::string carriageReturn = "\r";                 // cr
    std::string columnAddress;                         // hpa
    std::string rowAddress;                            // vpa
    std::string cursorRight = "\x1b[C";                // cuf1
    std::string cursorLeft = "\b";                     // cub1
    std::string cursorUp = "\x1b[A";                   // cuu1
    std::string cursorDown;                            // cud1 (LF is used on its own)
    std::string cursorRightBy = "\x1b[%p1%dC";         // cuf
    std::string cursorLeftBy = "\x1b[%p1%dD";          // cub
    std::string cursorUpBy = "\x1b[%p1%dA";            // cuu
    std::string cursorDownBy = "\x1b[%p1%dB";          // cud
    std::string eraseLine = "\x1b[K";                  // el
    std::string scrollRegion = "\x1b[%i%p1%d;%p2%dr";  // csr
    std::string scrollForward = "\n";                  // ind
    std::string scrollReverse = "\x1bM";               // ri
    std::string scrollForwardBy;                       // indn
    std::string scrollReverseBy;                       // rin
    std::string insertLine;                            // il1
    std::string insertLines;                           // il
    std::string deleteLine;                            // dl1
    std::string deleteLines;                           // dl
    std::string saveCursor =
        "\x1b"
        "7";  // sc
    std::string restoreCursor =
        "\x1b"
        "8";  // rc

    bool backColourErase = false;  // bce: erased cells take the current background
    bool autoMargins = true;       // am: writing the last column wraps
    bool wrapWaits = true;         // xenl: ... but only with the next character
    bool moveInColour = true;      // msgr: the cursor may move while colours are set
    // The terminal line's output processing: LF goes out as CR LF (ONLCR), and CR and LF
    // otherwise reach the terminal as written (no OCRNL, ONOCR, ONLRET).
    bool newlineReturns = false;
    bool plainLineControls = true;
    Palette palette = Palette::Ansi;
    MonoStrings monoStrings;  // what the monochrome form draws with

    static constexpr const char* AnsiCursorAddress = "\x1b[%i%p1%d;%p2%dH";
};

extern TerminalCaps termCaps;

// A capability string without its padding delays ("$<5>", "$<2*/>"): they pace slow serial
// lines, and written out they would show as text on the screen.
std::string withoutPadding(std::string_view capability);

// The terminal saves and restores its cursor the DEC way (sc and rc are ESC 7 and ESC 8): the
// place, the colours, a waiting wrap. A terminal that can also leaves its scrolling region set
// between presentations, because the region is then given back on the way out without moving
// the cursor.
bool savesCursor();
bool keepsRegion();

// The terminal as the bytes in `out` leave it. A position or colour that is not known is
// never relied on: the next move is absolute and the next colour sequence complete.
struct TermPen {
    int16_t rows = 25;  // the terminal's size
    int16_t columns = 80;
    int16_t row = 1;
    int16_t column = 1;
    bool rowKnown = false;
    bool columnKnown = false;
    bool wrapPending = false;     // the last column was written; the cursor waits on it
    uint16_t attr = DefaultAttr;  // what the next character is written in
    bool attrKnown = false;
    int16_t regionTop = 1;  // the scrolling region, when known
    int16_t regionBottom = 25;
    bool regionKnown = false;
    std::string out;
};

// A pen that goes on from where `pen` is with no bytes yet, to try a way out; and the tried
// way taken, its bytes added to the pen's.
TermPen penFork(TermPen& pen);
void penJoin(TermPen& pen, TermPen&& branch);

// The bytes `text` costs on the line: LF goes out as CR LF when the line adds the CR.
size_t penCost(std::string_view text);

// The cursor to a 1-based cell by the cheapest of an absolute address, a row or column
// address, relative moves, CR and LF.
void penMove(TermPen& pen, int16_t row, int16_t column);
bool penAt(const TermPen& pen, int16_t row, int16_t column);          // there, with no wrap waiting
size_t penMoveCost(const TermPen& pen, int16_t row, int16_t column);  // what penMove would send
void penAttr(TermPen& pen, uint16_t attr);
// The bytes from attribute `from` (when known) to `to` in the terminal's palette.
std::string penAttrBytes(uint16_t from, bool fromKnown, uint16_t to);

// One glyph at the cursor in the pen's colour; the cursor moves right, or waits on the last
// column.
void penPut(TermPen& pen, char32_t glyph);

// The cell a blank erase (el, clear, a scrolled-in row) leaves in the pen's colour: that
// colour with back-colour-erase or when it is the default, otherwise the default.
uint16_t penEraseAttr(const TermPen& pen);
void penEraseLine(TermPen& pen);  // from the cursor to the end of its row
void penClear(TermPen& pen);      // the whole terminal, cursor home

// Scrolling rows top..bottom (1-based, inclusive) by `count` lines: up moves their content
// towards the top and brings in blank rows at the bottom. Rows outside stay. A scrolling
// region set for it stays set where the terminal keeps regions, and is the whole terminal
// again afterwards where it does not. False when the terminal cannot.
bool penScroll(TermPen& pen, int16_t top, int16_t bottom, int16_t count, bool up);

// The scrolling region set to rows top..bottom, whatever it was; the cursor is then unknown.
void penRegion(TermPen& pen, int16_t top, int16_t bottom);

// The bytes that give a terminal of `rows` rows its whole scrolling region back and leave its
// cursor where it stands, for every way out of the program; none where no region is ever
// left set.
std::string regionBackBytes(int16_t rows);

// The cursor-address sequence for a 1-based cell.
std::string cursorBytes(int16_t row, int16_t column);

}  // namespace zelo
