// The information screen of F1 (the credit line, the keys, the marked range, the last search)
// and WAITKEY, the wait for a key, a click or a time limit that every timed message uses.
// Waits are measured on a clock that never runs backwards, so a wait over midnight ends too.
#include "viewer/info.h"

#include "document/selfdoc.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "startup/startup.h"
#include "viewer/view.h"

namespace zelo {

namespace {

constexpr double NoPracticalLimit = 6000;   // seconds, for a wait of 0 tenths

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
};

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
    PUTLINE("Last search text was " + quoteText + viewState.searchText + quoteText +
            ", found at line" + NUMTEXT(viewState.foundLine));
    PUTLINE("  Pressing F3 will search for next occurrence of it, F9 for prior.");
}

void discardWaitingKeys() {
    while (!GETKEY().empty()) {
    }
}

double limitSeconds(int16_t tenths) {
    return tenths == 0 ? NoPracticalLimit : tenths / 10.0;
}

// A press of either mouse button since the last look counts as the key "X".
Text clickKey() {
    int16_t left = 0;
    int16_t right = 0;
    MSPRESS(left, right);
    return left > 0 || right > 0 ? Text("X") : Text();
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

// Keys typed before the wait began are thrown away, not answered with.
Text WAITKEY(int16_t& tenths) {
    discardWaitingKeys();
    return waitKeySince(CLOCKSEC(), tenths);
}

Text WAITKEY(int16_t&& tenths) { return WAITKEY(tenths); }

// GETKEY sleeps in the terminal for a few milliseconds while nothing arrives, so the wait
// costs no processor time.
Text waitKeySince(double t0, int16_t tenths) {
    double limit = limitSeconds(tenths);
    Text key = GETKEY();
    while (key.empty()) {
        if (CLOCKSEC() - t0 >= limit) break;
        key = GETKEY();
        if (key.empty() && viewState.mouseButtons != 0) key = clickKey();
    }
    return key;
}

}  // namespace zelo
