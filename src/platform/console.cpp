// The screen operations that reach past the model: output through the cursor, which also
// feeds the plain line output, the adapter answers, which depend on the terminal's size, and
// GETKEY, which looks at the terminal when no key is waiting.
#include "platform/console.h"

#include "platform/geometry.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace zelo {

namespace {

int16_t answer(bool yes) { return yes ? -1 : 0; }

// Never waits while anything can have changed: a loop that polls GETKEY gets an empty answer
// at once, and when it goes on polling with nothing happening the look sleeps in the
// terminal's poll() until there is something to see (terminalLook).
Text nextKey() {
    if (screen.pendingKeys.empty()) terminalLook();
    if (screen.pendingKeys.empty()) return Text();
    Text key = std::move(screen.pendingKeys.front());
    screen.pendingKeys.pop_front();
    return key;
}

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

// The terminal's answer on how it sends Alt may come with the key: it is looked at after.
Text GETKEY() {
    Text key = nextKey();
    return keyAsRead(key, !terminal.metaSendsEscape);
}

Text typingKey() { return keyAsRead(nextKey(), false); }

}  // namespace zelo
