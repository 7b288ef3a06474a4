// DRAWSCR: the whole viewer screen for a top line (help line or ruler on row 1, the document
// rows in the text, mark and found colours, the status line), and the ruler it shows. Every
// call repaints everything; only the read window and the ruler line are kept between calls.
#include "viewer/draw.h"

#include <algorithm>

#include "document/lines.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "shared/viewstate.h"

namespace zelo {

namespace {

constexpr int32_t RulerPatternLength = 89;
constexpr uint8_t RulerPlain = 209;  // every column without a mark of its own
constexpr uint8_t RulerFive = 216;   // a column ending in 5

void drawTopRow() {
    if (viewState.rulerOn == 0) {
        FASTPUT(viewState.helpLine, 1, 1, colorScheme.barAttr, 0, 1);
        return;
    }
    if (viewState.rulerBuiltFor != viewState.leftColumn) buildRulerLine(viewState.leftColumn);
    FASTPUT(viewState.rulerLine, 1, 1, colorScheme.barAttr, 0, 1);
}

// A number too wide for its field makes the status line longer than 80 characters; the bottom
// row does not scroll, so the overflow would wrap, scroll the rows above and leave characters
// on the last document row. The status line is therefore written while those rows are still
// blank, and the row the overflow reached is blanked again: the status line ends at column 80.
void drawStatusLine(int16_t top) {
    SETCURS(promptRow(), 1);
    FMTOUT(statusTemplate,
           {documentSource.title, documentSource.dateText, int32_t{top},
            int32_t{lineIndex.lineCount}, int32_t{viewState.leftColumn}, lineIndex.maxWidth},
           false);
    if (screen.cursorRow != promptRow()) {
        FASTPUT(BLANKS(ScreenColumns), static_cast<int16_t>(promptRow() - 1), 1,
                colorScheme.textAttr, 0, 1);
    }
}

// The pointer is shown again after the drawing, on the cell it was on.
void showPointer() {
    int16_t row = 0;
    int16_t column = 0;
    MSSHOW();
    MSSTATE(row, column);
    MSMOVE(row, column);
}

bool markCovers(int16_t line) { return viewState.markStart <= line && line <= viewState.markEnd; }

// The match is highlighted only when it starts at or right of the left column; it is cut at
// column 80.
void drawFound(const Text& line, int16_t row) {
    int32_t column = viewState.foundColumn - viewState.leftColumn + 1;
    if (column > ScreenColumns) return;
    Text found =
        SUBTEXT(line, viewState.foundColumn, static_cast<int32_t>(viewState.searchText.size()));
    found = TAKELEFT(found, ScreenColumns - column + 1);
    FASTPUT(found, row, static_cast<int16_t>(column), colorScheme.foundAttr, 0, 1);
}

void drawDocumentRows(int16_t top) {
    const int32_t* entries = lineIndex.entries;
    FILLWIN(entries[top - 1] + 2, viewState.textRows == 20 ? 4000 : 5000);
    int16_t last =
        static_cast<int16_t>(std::min<int32_t>(top + viewState.textRows + 2, lineIndex.lineCount));
    bool colourMode =
        (viewState.foundLine >= top && viewState.foundLine <= last) ||
        (viewState.markStart != 0 && viewState.markStart <= last && top <= viewState.markEnd);
    for (int16_t g = top; g <= last; ++g) {
        auto row = static_cast<int16_t>(g - top + 2);
        // A line of negative length (its CR right behind the previous CR) is drawn empty.
        Text line = WINTEXT(entries[g - 1] + 2, lineLength(g));
        int16_t attr = colourMode && markCovers(g) ? colorScheme.markAttr : colorScheme.textAttr;
        FASTPUT(SUBTEXT(line, viewState.leftColumn, ScreenColumns), row, 1, attr, 0, 1);
        if (colourMode && g == viewState.foundLine &&
            viewState.leftColumn <= viewState.foundColumn) {
            drawFound(line, row);
        }
    }
}

}  // namespace

Text buildRulerPattern() {
    Text pattern(RulerPatternLength, static_cast<char>(RulerPlain));
    for (int32_t p = 5; p <= 85; p += 10) pattern[p - 1] = static_cast<char>(RulerFive);
    for (int32_t p = 10; p <= 80; p += 10) PUTMID(pattern, p, 2, ".0");
    return pattern;
}

// Screen column j stands for document column leftColumn + j - 1; the tens are written right
// before each dot, and a label that would start left of column 1 is left out whole.
void buildRulerLine(int16_t leftColumn) {
    int32_t shift = leftColumn - 1;
    Text line = SUBTEXT(viewState.rulerPattern, shift % 10 + 1, ScreenColumns);
    int32_t d = shift / 10 * 10;
    for (int32_t e = d + 10; e <= d + 80; e += 10) {
        Text label = STRIPL(NUMTEXT(e / 10));
        int32_t p = (e - leftColumn) - static_cast<int32_t>(label.size()) + 1;
        if (p > 0) PUTMID(line, p, static_cast<int32_t>(label.size()), label);
    }
    viewState.rulerLine = line;
    viewState.rulerBuiltFor = leftColumn;
}

void DRAWSCR(int16_t& top) {
    CLRSCRN();
    selectBarColors();
    drawStatusLine(top);
    drawTopRow();
    if (viewState.mouseButtons > 0 && viewState.rulerOn == 0) showPointer();
    selectTextColors();
    // A document without lines has top line 0: its screen has no document rows.
    if (top >= 1 && top <= lineIndex.lineCount) drawDocumentRows(top);
}

}  // namespace zelo
