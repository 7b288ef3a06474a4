// VIEWLOOP, the viewer's command loop: each key or help-line click becomes one KeyCode, one
// short command carries it out, and the screen is redrawn after every command that can have
// changed it. Also the viewer's record, viewState, and the page eject on the printer port.
#include "viewer/loop.h"

#include <algorithm>

#include "dialogs/copy.h"
#include "dialogs/editline.h"
#include "document/lines.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/keycode.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shared/settings.h"
#include "shared/viewstate.h"
#include "viewer/draw.h"
#include "viewer/info.h"
#include "viewer/search.h"

namespace zelo {

namespace {

using namespace key;

// The characters the viewer binds besides the keys of keycode.h. Space, b, j, k, q and Q are
// the keys users of other pagers reach for: Space pages on and b back, j and k move a line
// down and up, q and Q leave. Only the lower-case b, j and k: G is the go-to.
enum Command : int16_t {
    Space = ' ',
    Hash = '#',
    Plus = '+',
    Minus = '-',
    Slash = '/',
    UpperF = 'F',
    UpperG = 'G',
    Backslash = '\\',
    LowerB = 'b',
    LowerF = 'f',
    LowerG = 'g',
    LowerJ = 'j',
    LowerK = 'k',
    UpperQ = 'Q',
    LowerQ = 'q',
};

// The buttons of the mouse form of the help line, by their columns on row 1.
struct HelpButton {
    int16_t firstColumn;
    int16_t lastColumn;
    int16_t code;
};

// clang-format off
const HelpButton helpButtons[] = {
    {4, 12, F1},        // [F1=Help]
    {14, 18, Esc},      // [Esc]
    {20, 26, AltM},     // [Alt-M]
    {28, 34, AltB},     // [Alt-B]
    {36, 42, AltC},     // [Alt-D]: copies as Alt-C and Alt-D do
    {44, 49, PgUp},     // [PgUp]
    {51, 56, PgDn},     // [PgDn]
    {58, 63, LowerF},   // [Find]
    {65, 69, F3},       // [F3] and the blank after it
    {71, 71, Left},     // the four arrows
    {73, 73, Right},
    {75, 75, Up},
    {77, 77, Down},
};
// clang-format on

constexpr int16_t PlainRows = 20;  // textRows of the 25-row screen
constexpr int16_t EgaTextRows = 38;
constexpr int16_t VgaTextRows = 45;
constexpr int16_t LineFieldColumn = 18;
constexpr int16_t LineFieldWidth = 5;
constexpr int32_t MaxColumn = 32767;  // leftColumn is a 16-bit number
constexpr int32_t WheelLines = 3;     // lines one notch of the mouse wheel moves
constexpr char FormFeed = 12;

bool hasLines() { return lineIndex.lineCount > 0; }

// ---- from key or click to KeyCode ----

int16_t helpButtonCode(int16_t column) {
    for (const HelpButton& button : helpButtons)
        if (column >= button.firstColumn && column <= button.lastColumn) return button.code;
    return NoKey;
}

// A right press anywhere leaves; a left press counts on a button of row 1 only, chosen by
// the pointer's cell now, not where the button went down.
int16_t clickCode() {
    int16_t left = 0;
    int16_t right = 0;
    MSPRESS(left, right);
    if (right > 0) return Esc;
    if (left == 0) return NoKey;
    int16_t row = 0;
    int16_t column = 0;
    MSSTATE(row, column);
    if (row != 1) return NoKey;
    return helpButtonCode(column);
}

// ---- moving through the lines (each gives whether to redraw) ----

bool lineUp() {
    if (viewState.topLine <= 1) return false;
    --viewState.topLine;
    return true;
}

// The view can scroll on until the last line is the top line.
bool lineDown() {
    if (viewState.topLine >= lineIndex.lineCount) return false;
    ++viewState.topLine;
    return true;
}

// A turn of the wheel: Up or Down as many times as it moves lines, within their limits;
// true when the view moved.
bool scrollLines(int32_t lines) {
    int32_t top = viewState.topLine;
    if (lines < 0 && top > 1) top = std::max<int32_t>(top + lines, 1);
    if (lines > 0 && top < lineIndex.lineCount)
        top = std::min<int32_t>(top + lines, lineIndex.lineCount);
    if (top == viewState.topLine) return false;
    viewState.topLine = static_cast<int16_t>(top);
    return true;
}

// A page is the document rows shown less an overlap of 3: textRows on a terminal that shows the
// whole screen, fewer on a shorter one, so that no line is ever paged past unseen.
constexpr int16_t PageOverlap = 3;

int16_t pageLines() {
    return std::max<int16_t>(static_cast<int16_t>(documentRowsShown() - PageOverlap), 1);
}

bool pageUp() {
    if (!hasLines()) return false;
    const int16_t page = pageLines();
    viewState.topLine =
        viewState.topLine > page ? static_cast<int16_t>(viewState.topLine - page) : int16_t{1};
    return true;
}

bool pageDown() {
    const int16_t page = pageLines();
    if (viewState.topLine > lineIndex.lineCount - page) return false;
    viewState.topLine = static_cast<int16_t>(viewState.topLine + page);
    return true;
}

bool goHome() {
    if (!hasLines()) return false;
    viewState.topLine = 1;
    return true;
}

// The last line stands a page below the top line, two rows above the last document row shown
// (row textRows + 2 when the terminal shows the whole screen).
bool goEnd() {
    if (!hasLines()) return false;
    viewState.topLine = static_cast<int16_t>(std::max(lineIndex.lineCount - pageLines(), 1));
    return true;
}

// ---- moving sideways ----

// The left column that puts the end of the widest line in screen column 80.
int16_t rightmostColumn() {
    return static_cast<int16_t>(std::clamp<int32_t>(lineIndex.maxWidth - 79, 1, MaxColumn));
}

bool columnRight() {
    if (viewState.leftColumn >= rightmostColumn()) return false;
    ++viewState.leftColumn;
    return true;
}

bool columnLeft() {
    if (viewState.leftColumn <= 1) return false;
    --viewState.leftColumn;
    return true;
}

bool tabRight() {
    int32_t next = viewState.leftColumn + 8;
    viewState.leftColumn =
        next > rightmostColumn() ? rightmostColumn() : static_cast<int16_t>(next);
    return true;
}

bool tabLeft() {
    viewState.leftColumn =
        viewState.leftColumn >= 9 ? static_cast<int16_t>(viewState.leftColumn - 8) : int16_t{1};
    return true;
}

bool farRight() {
    viewState.leftColumn = rightmostColumn();
    return true;
}

bool farLeft() {
    viewState.leftColumn = 1;
    return true;
}

// ---- go to a line ----

// The line an answer names, formed in 32 bits so that no sum overflows. An answer whose value
// is no 16-bit number names no line; false when the answer names no line of the document.
bool lineOfAnswer(int16_t code, const Text& answer, int32_t& line) {
    double value = roundHalfEven(TEXTNUM(answer));
    if (!(value >= -32768 && value <= 32767)) return false;
    auto n = static_cast<int32_t>(value);
    if (code == Plus) {
        line = std::min<int32_t>(viewState.topLine + n, lineIndex.lineCount);
    } else if (code == Minus) {
        line = std::max<int32_t>(viewState.topLine - n, 1);
    } else {
        line = n;
    }
    return line >= 1 && line <= lineIndex.lineCount;
}

// "+" and "-" ask for a count of lines, #, G and g for a line number. Esc in the field gives
// back the empty initial text, which moves nothing.
bool goToLine(int16_t code) {
    if (!hasLines()) return false;
    bool byCount = code == Plus || code == Minus;
    selectBarColors();
    SETCURS(promptRow(), 1);
    CLREOL();
    PUTTEXT(byCount ? "Number of lines? " : "Goto which line? ");
    Text answer = EDITLINE(LineFieldColumn, promptRow(), "", LineFieldWidth, colorScheme.barFg,
                           colorScheme.barBg);
    int32_t line = 0;
    if (!answer.empty() && lineOfAnswer(code, answer, line))
        viewState.topLine = static_cast<int16_t>(line);
    selectTextColors();
    return true;
}

// ---- marking ----

// The last line on the rows the terminal shows, or the document's last line when it ends
// above them.
int16_t lastScreenLine() { return std::min(lastLineShown(), lineIndex.lineCount); }

void swapMarkEnds() { std::swap(viewState.markStart, viewState.markEnd); }

bool markTop() {
    if (!hasLines()) return false;
    int16_t t = viewState.topLine;
    if (viewState.markStart == 0) {
        viewState.markStart = viewState.markEnd = t;
        return true;
    }
    viewState.markStart = t;
    if (viewState.markStart > viewState.markEnd) swapMarkEnds();
    return true;
}

bool markBottom() {
    if (!hasLines()) return false;
    int16_t b = lastScreenLine();
    if (viewState.markStart == 0) {
        viewState.markStart = viewState.markEnd = b;
        return true;
    }
    viewState.markEnd = b;
    if (viewState.markEnd < viewState.markStart) swapMarkEnds();
    return true;
}

bool unmark() {
    viewState.markStart = viewState.markEnd = 0;
    return true;
}

// ---- the other commands ----

bool copyOrPrint(const Text& mode) {
    COPYDLG(mode);
    return true;
}

bool toggleRuler() {
    viewState.rulerOn = static_cast<int16_t>(1 - viewState.rulerOn);
    return true;
}

// 25 rows, or the most rows the display can show: 50, else 43, else 25 again.
bool switchRows() {
    // NOLINTNEXTLINE(bugprone-branch-clone): 25 both from a tall mode and without one
    if (viewState.textRows > PlainRows) {
        viewState.textRows = PlainRows;
    } else if (HASVGA() != 0) {
        viewState.textRows = VgaTextRows;
    } else if (HASEGA() != 0) {
        viewState.textRows = EgaTextRows;
    } else {
        viewState.textRows = PlainRows;
    }
    SETROWS(static_cast<int16_t>(viewState.textRows + 5));
    return true;
}

bool dosShell() {
    if (startupOptions.dosAllowed != "Y") {
        BEEP();
        return false;
    }
    SETCURS(promptRow(), 1);
    PUTLINE("Type EXIT to return to ZELO");
    DOSSHELL();
    return true;
}

bool showInformation() {
    INFOSCR();
    return true;
}

// A page eject that failed has shown its message on the status row; the redraw puts it back.
bool pageEject() { return !PAGEEJECT(); }

bool refuse() {
    BEEP();
    return false;
}

// Carries out one command; true when the screen is to be redrawn.
bool runCommand(int16_t code) {
    switch (code) {
    case Up:
    case LowerK: return lineUp();
    case Down:
    case LowerJ: return lineDown();
    case PgUp:
    case LowerB: return pageUp();
    case PgDn:
    case Space: return pageDown();
    case Home: return goHome();
    case End: return goEnd();
    case Right: return columnRight();
    case Left: return columnLeft();
    case Tab: return tabRight();
    case ShiftTab: return tabLeft();
    case CtrlRight: return farRight();
    case CtrlLeft: return farLeft();
    case Hash:
    case Plus:
    case Minus:
    case UpperG:
    case LowerG: return goToLine(code);
    case Slash:
    case UpperF:
    case Backslash:
    case LowerF: newSearch(); return true;
    case F3: searchAgainForward(); return true;
    case F9: searchAgainBackward(); return true;
    case AltM: return markTop();
    case AltB: return markBottom();
    case AltU: return unmark();
    case AltC:
    case AltD: return copyOrPrint("COPY");
    case AltP: return copyOrPrint("PRINT");
    case CtrlF:
    case CtrlP: return pageEject();
    case AltE: return switchRows();
    case AltR: return toggleRuler();
    case AltJ:
    case AltG: return dosShell();
    case F1: return showInformation();
    case CtrlZ: terminalStopJob(); return false;
    case CtrlPgDn:
    case CtrlPgUp: return false;
    default: return refuse();
    }
}

}  // namespace

// The mouse is not read while the ruler hides the buttons, nor when the driver reported no
// buttons or a negative count; presses made meanwhile stay counted by the driver.
int16_t nextKeyCode() {
    Text key = GETKEY();
    if (!key.empty()) return keyCodeOf(key);
    if (viewState.mouseButtons <= 0 || viewState.rulerOn != 0) return NoKey;
    return clickCode();
}

namespace {

// The wheel has no button on the help line for the ruler to hide, so it turns whenever the
// driver has buttons; each notch moves WheelLines lines.
bool wheelTurned() {
    if (viewState.mouseButtons <= 0) return false;
    int16_t notches = 0;
    MSWHEEL(notches);
    return scrollLines(int32_t{notches} * WheelLines);
}

// Notches turned while a command's prompt or screen was up were meant for that, not for the
// document shown again afterwards.
void dropWheelNotches() {
    int16_t notches = 0;
    if (viewState.mouseButtons > 0) MSWHEEL(notches);
}

bool leavesViewer(int16_t code) { return code == Esc || code == LowerQ || code == UpperQ; }

}  // namespace

void VIEWLOOP() {
    for (;;) {
        int16_t code = nextKeyCode();
        if (code == NoKey) {
            if (wheelTurned()) DRAWSCR(viewState.topLine);
            continue;
        }
        if (leavesViewer(code)) return;
        bool redraw = runCommand(code);
        dropWheelNotches();
        if (redraw) DRAWSCR(viewState.topLine);
    }
}

// A port ending in ":" is a device. A port that names a file collects every print, so the
// form feed goes after what the file holds rather than in its place. A printer that fails is
// reported like a failed print, and the viewer goes on.
bool PAGEEJECT() {
    const Text& port = printerSettings.port;
    // "/P" with nothing after it leaves no port: the eject is refused like any other command
    // that cannot run, instead of ending the program on the empty name.
    if (port.empty()) {
        BEEP();
        return true;
    }
    bool device = port.back() == ':';
    Text failure =
        outputOpen(port, OutputChannel, device ? ChannelMode::Output : ChannelMode::Append);
    if (failure.empty())
        failure =
            outputFinish(OutputChannel, outputWrite(OutputChannel, Text(1, FormFeed) + "\r\n"));
    if (failure.empty()) return true;
    showPromptMessage(failure);
    return false;
}

}  // namespace zelo
