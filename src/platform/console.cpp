// The screen operations that reach past the model: output through the cursor, which also
// feeds the plain line output, the adapter answers, which depend on the terminal's size, and
// GETKEY, which looks at the terminal when no key is waiting.
#include "platform/console.h"

#include "platform/geometry.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace zelo {

namespace {

int16_t answer(bool yes) { return yes ? -1 : 0; }

}  // namespace

void PUTTEXT(const Text& text) {
    screenPut(text);
    terminalLineOutput(text, false);
}

void PUTLINE(const Text& text) {
    screenPut(text);
    screenEndLine();
    terminalLineOutput(text, true);
}

int16_t HASEGA() { return answer(terminal.termRows >= EgaRows); }

int16_t HASVGA() { return answer(terminal.termRows >= VgaRows); }

int16_t rowsShownAboveLast() { return rowsShownAboveLast(terminal.termRows, screen.rows); }

// How long one empty look at the terminal sleeps. A key or a mouse report ends the sleep at
// once, so this costs no response time; it only sets how often an idle caller's polling loop
// wakes up (and the granularity of the timed waits built on GETKEY).
constexpr int IdlePollMs = 20;

// Never blocks for long: one short look at the terminal when the queue is empty, so an idle
// caller's polling loop sleeps in the terminal's poll() instead of spinning.
Text GETKEY() {
    if (screen.pendingKeys.empty()) terminalPoll(IdlePollMs);
    if (screen.pendingKeys.empty()) return Text();
    Text key = std::move(screen.pendingKeys.front());
    screen.pendingKeys.pop_front();
    return key;
}

}  // namespace zelo
