// DRAWSCR: the whole viewer screen for a top line (help line or ruler on row 1, the document
// rows in the text, mark and found colours, the status line), and the ruler it shows. Every
// call repaints everything; only the read window and the ruler line are kept between calls.
#include "viewer/draw.h"

#include <algorithm>
#include <vector>

#include "document/lines.h"
#include "platform/console.h"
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

// A figure too wide for its field is written whole behind "%", which would make the line
// longer than its row. The template gives the cells back from the fill of "=" at its end, one
// "=" staying to close the line, then from the end of the title's field: every digit stays.
Text statusTemplateFitting(size_t overflow) {
    Text templ = statusTemplate;
    size_t lastFigure = templ.find_last_not_of('=');
    size_t fill = lastFigure == Text::npos ? 0 : templ.size() - lastFigure - 1;
    size_t fromFill = std::min(overflow, fill > 0 ? fill - 1 : 0);
    templ.resize(templ.size() - fromFill);
    size_t titleOpen = templ.find('\\');
    if (titleOpen == Text::npos) return templ;
    size_t titleBlanks = templ.find_first_not_of(' ', titleOpen + 1) - titleOpen - 1;
    templ.erase(titleOpen + 1, std::min(overflow - fromFill, titleBlanks));
    return templ;
}

void drawStatusLine(int16_t top) {
    const std::vector<FmtValue> figures = {
        documentSource.title,         documentSource.dateText,       int32_t{top},
        int32_t{lineIndex.lineCount}, int32_t{viewState.leftColumn}, lineIndex.maxWidth};
    Text line = formatTemplate(statusTemplate, figures);
    if (line.size() > ScreenColumns)
        line = formatTemplate(statusTemplateFitting(line.size() - ScreenColumns), figures);
    SETCURS(promptRow(), 1);
    PUTTEXT(line);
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

// The match is highlighted only when it starts at or right of the left column; `shown` ends
// at column 80, and so does the highlight.
void drawFound(const Text& shown, int16_t row) {
    int32_t column = viewState.foundColumn - viewState.leftColumn + 1;
    if (column > ScreenColumns) return;
    Text found = SUBTEXT(shown, column, static_cast<int32_t>(viewState.searchText.size()));
    FASTPUT(found, row, static_cast<int16_t>(column), colorScheme.foundAttr, 0, 1);
}

// The characters leftColumn to leftColumn + 79 of a line, none when it is shorter than
// leftColumn. Only they are fetched, whatever the line's length. A line of negative length
// (its CR right behind the previous CR) counts as empty.
Text shownPart(int16_t line) {
    const int32_t count =
        std::min<int32_t>(lineLength(line) - viewState.leftColumn + 1, ScreenColumns);
    return WINROW(lineIndex.entries[line - 1] + 1 + viewState.leftColumn, count);
}

void drawDocumentRows(int16_t top) {
    FILLWIN(lineIndex.entries[top - 1] + 2, viewState.textRows == 20 ? 4000 : 5000);
    int16_t last =
        static_cast<int16_t>(std::min<int32_t>(top + viewState.textRows + 2, lineIndex.lineCount));
    bool colourMode =
        (viewState.foundLine >= top && viewState.foundLine <= last) ||
        (viewState.markStart != 0 && viewState.markStart <= last && top <= viewState.markEnd);
    for (int16_t g = top; g <= last; ++g) {
        auto row = static_cast<int16_t>(g - top + 2);
        Text shown = shownPart(g);
        int16_t attr = colourMode && markCovers(g) ? colorScheme.markAttr : colorScheme.textAttr;
        FASTPUT(shown, row, 1, attr, 0, 1);
        if (colourMode && g == viewState.foundLine &&
            viewState.leftColumn <= viewState.foundColumn) {
            drawFound(shown, row);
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
