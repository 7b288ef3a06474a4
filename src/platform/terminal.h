// The terminal side of the platform: raw mode on /dev/tty, the presenter that shows the
// screen model, the key and mouse input that feeds the model's queues, and the one routine
// that restores the terminal on every way out.
#pragma once

#include <cstdint>
#include <string>

namespace zelo {

struct TerminalState {
    bool active = false;       // raw mode on /dev/tty, the presenter running
    bool plainOutput = false;  // no screen can be shown (standard output is no terminal, or
                               // one that cannot address the cursor): cursor output goes out
                               // as lines
    int16_t termRows = 25;     // the terminal's size, as last measured
    int16_t termColumns = 80;
    int32_t colours = 8;           // terminfo's colors; a terminal terminfo does not know keeps the
                                   // ANSI eight
    bool metaSendsEscape = false;  // the terminal confirmed that it sends Alt as ESC and the
                                   // key (xterm mode 1036); until then, or on one that does
                                   // not, Alt may come as the eighth bit
};

extern TerminalState terminal;

// Start-up of the platform: keeps argv for CMDTAIL and EXEPATH, opens the terminal when
// standard output is one that can address the cursor (raw mode, signals), or selects plain
// line output when it is not.
void platformStart(int argc, char** argv);

// Shows the model on the terminal, writing only what changed. Called before every wait for
// input, before long work and at exit. Does nothing when the terminal is not active.
void terminalPresent();

// Reads what the terminal has sent, waiting at most waitMs milliseconds for the first byte
// (0: no wait, NoTimeLimit: until something arrives), decodes it and appends key texts to
// screen.pendingKeys and mouse reports to the mouse state. Presents the model first unless
// waitMs is 0. Signals are acted on here.
constexpr int NoTimeLimit = -1;
void terminalPoll(int waitMs);

// GETKEY's look at the terminal when no key is waiting. The DOS design's loops poll; this is
// where an idle one goes to sleep. A look never waits when something may have changed since
// the last one (input arrived, the model was drawn, a wake time was set), so a loop that
// empties the key queue gets its empty answer at once. A look that follows an empty one with
// nothing changed sleeps in poll() until a key, a mouse report, a signal, the decision on a
// lone ESC or the wake time. Without an active terminal nothing can arrive: such a look sleeps
// until the wake time, and returns at once when there is none.
void terminalLook();

// The end of the caller's timed wait, in monotonic milliseconds: no look sleeps past it. It is
// forgotten once a look has reached it, or when the wait is cleared.
void terminalWakeBy(int64_t ms);
void terminalWakeCleared();

// Cursor output of PUTTEXT / PUTLINE in plain-output mode: written to standard output as UTF-8
// lines. Does nothing otherwise.
void terminalLineOutput(const std::string& text, bool lineEnd);

// Whether the terminal can report the mouse (xterm mouse reporting), and switching the
// reporting on and off (any-motion tracking, SGR encoding). ZELO_MOUSE=off means no mouse.
bool terminalHasMouse();
void terminalMouseReporting(bool on);

// Whether the copy should start with the monochrome set when no word of the command line
// chooses the colours: the user asked for no colour (NO_COLOR set and not empty), or the
// terminal shows none (terminfo gives fewer than 8 colours).
bool terminalWantsMonochrome();

// Back to the terminal's own modes, mouse reporting off. Safe to call more than once and from
// a signal handler's flag path; the screen content stays.
void terminalRestore();

// Terminal in its normal mode while a child program (the DOS shell) runs, then raw again and
// the whole model re-presented.
void terminalSuspend();
void terminalResume();

// While the document is read from a pipe, which may take its time or never end: the keys
// that send signals do so again (Ctrl-C, Ctrl-\), and a signal that ends programs restores
// the terminal and ends ZELO at once, as a crash does, instead of waiting for the next look.
// Off again before the viewer starts. Does nothing without an active terminal.
void terminalReadingDocument(bool reading);

// Ctrl-Z: the terminal restored, the whole process group stopped as the shell's job, and when
// it continues (fg) the terminal's modes set again and the whole model shown. Where SIGTSTP
// was ignored at start (no job control) nothing can stop the program: the bell rings.
void terminalStopJob();

// True when both standard input and standard output are terminals.
bool bothEndsTerminal();
// True when standard input is a terminal: what the user types, not a document to read.
bool inputIsTerminal();

}  // namespace zelo
