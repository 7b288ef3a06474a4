// The information screen of F1: the credit line, the keys, the marked range, the last search.
#include "viewer/info.h"

#include "dialogs/waitkey.h"
#include "document/boundcopy.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "shared/texts.h"
#include "shared/viewstate.h"

namespace zelo {

namespace {

// clang-format off
const char* const keyLines[] = {
    "  Up        move up one line              Alt-J or Alt-G jump to DOS",
    "  Down      move down one line            Alt-M  mark top line for copy/print",
    "  Home/End  move to top/bottom of doc     Alt-B  mark bottom line for copy/print",
    "  PgUp/PgDn move screen's worth in doc    Alt-U  unmark all lines",
    "  +/-/G/#   go to given line number       Alt-C or Alt-D copy marked/all lines",
    "  Right     move right one column         Alt-P  print marked/all lines",
    "  Left      move left one column          \\ or / or F  forward search for text",
    "  Tab       move 8 columns to the right   F3     forward search for same text",
    "  Shift-Tab move 8 columns to the left    F9     backward search for same text",
    "  Ctrl-Right move to far right of doc     Alt-E  shift to 43/50 lines (EGA/VGA)",
    "  Ctrl-Left move to far left of document  Alt-R  show ruler line",
    "  F1        get this help screen          ",
    "  Esc       leave program                 Ctrl-F page eject on printer",
    "  Space     move down a screen's worth    q or Q or Ctrl-C  leave program",
    "  Wheel     move 3 lines up or down       b      move up a screen's worth",
    "  j or k    move down or up one line      Ctrl-Z suspend to the shell",
};
// clang-format on

const Text markTemplate = "Current line range marked:      ##### to #####";

// The logo stands in the credit line only on the 25-row screen.
void writeCreditLine() {
    if (viewState.textRows == 20) {
        PUTLINE("Text viewer written by Dorrow, " + logoText + " Quillon Software.");
    } else {
        PUTLINE("Text viewer written by Dorrow, Quillon Software.");
    }
}

void writeMarkLine() {
    if (viewState.markStart == 0) {
        PUTLINE("No lines are marked at this point.");
        return;
    }
    FMTOUT(markTemplate, {int32_t{viewState.markStart}, int32_t{viewState.markEnd}}, true);
}

void writeSearchLines() {
    if (viewState.searchText.empty()) {
        PUTLINE("No search word in the queue.");
        return;
    }
    // A new search that missed has found no line yet.
    Text where = viewState.foundLine > 0 ? ", found at line" + NUMTEXT(viewState.foundLine)
                                         : Text(", not found");
    PUTLINE("Last search text was " + quoteText + viewState.searchText + quoteText + where);
    PUTLINE("  Pressing F3 will search for next occurrence of it, F9 for prior.");
}

}  // namespace

// The screen is written in the colours of the last drawing; the key that ends it does nothing
// else.
void INFOSCR() {
    CLRSCRN();
    writeCreditLine();
    for (const char* line : keyLines) PUTLINE(line);
    PUTLINE("");
    writeMarkLine();
    writeSearchLines();
    PUTTEXT("Press a key to return to document");
    WAITKEY(0);
}

}  // namespace zelo
