// ViewState, the viewer's record, which start-up prepares and the dialogs read (the mouse, the
// rows), the screen's last row, where the status line and every question stand, and the
// document rows and lines the terminal shows.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

struct ViewState {
    int16_t textRows = 20;  // 20, 38 or 45: the screen has textRows + 5 rows
    int16_t topLine = 1;
    int16_t leftColumn = 1;
    int16_t markStart = 0;  // 0: no mark
    int16_t markEnd = 0;
    int16_t rulerOn = 0;
    int16_t rulerBuiltFor = 0;
    Text rulerPattern;  // 89 characters
    Text rulerLine;     // 80 characters
    Text helpLine;      // 80 characters
    int16_t mouseButtons = 0;
    Text searchText;
    int32_t searchPos = 0;
    int16_t foundLine = 0;
    int16_t foundColumn = 0;
};

extern ViewState viewState;

// The last row of the screen: the status line, and the row of every question and message.
int16_t promptRow();

// The document rows the terminal shows: textRows + 3, or fewer on a terminal with fewer rows
// than the screen, which leaves out the rows just above the status line.
int16_t documentRowsShown();

// The last line the screen from topLine shows, which Alt-B marks and the copy's "Screen"
// writes: topLine and the lines of the rows shown after it (at least topLine itself), whether
// or not the document reaches that far.
int16_t lastLineShown();

}  // namespace zelo
