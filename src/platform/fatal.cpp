// The fatal error report. One path out for every failing operation: the message where the
// user sees it, a key press when someone is there to give it, exit code 255. The shutdown
// steps of a normal end do not run. Beside it, the plain end of a request the user can put
// right: one line on standard error and exit code 1. The same on every host but for the
// error lines, the pause and the process end, which are the host's (fatalhost.h).
#include "platform/fatal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bytes/cp437.h"
#include "platform/console.h"
#include "platform/fatalhost.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace zelo {

namespace {

// Standard error may be a pipe nobody reads any more: the report is then lost, but the
// program still ends with its own code, not by a broken-pipe signal. A message may quote a
// name from outside; its control bytes are shown, never sent to a terminal or console.
void writeReport(const std::string& message, bool lineEndFirst) {
    writeErrorLines(visibleName(message), lineEndFirst);
}

// Keys typed just before the failure (a held key's repeats) must not answer the question:
// a short pause, then whatever came in is dropped before the one key is awaited.
void waitForOneKey() {
    pauseBeforeReportKey();
    terminalPoll(0);
    screen.pendingKeys.clear();
    while (screen.pendingKeys.empty()) terminalPoll(NoTimeLimit);
    terminalPoll(0);
    screen.pendingKeys.clear();
}

// A terminal with fewer rows than the model leaves out the rows just above the bottom one;
// the report's lines (a line end, the message, the key prompt) would land there unseen while
// ZELO waits for a key. They then start where all of them stay in sight.
void keepReportInSight() {
    const int16_t lastShown =
        static_cast<int16_t>(std::min<int>(terminal.termRows, screen.rows) - 1);
    const int16_t scrollEnd = static_cast<int16_t>(screen.rows - 1);
    const int16_t messageRow = std::min(static_cast<int16_t>(screen.cursorRow + 1), scrollEnd);
    const int16_t promptRow = std::min(static_cast<int16_t>(messageRow + 1), scrollEnd);
    if (promptRow > lastShown)
        SETCURS(std::max<int16_t>(1, static_cast<int16_t>(lastShown - 2)), 1);
}

// In a fuzz build the end of the run goes back to the fuzz target (fatal.h).
void endOfFuzzRun(int code, const std::string& message) {
#ifdef ZELO_FUZZ
    throw RunEnded{code, message};
#else
    (void)code;
    (void)message;
#endif
}

}  // namespace

[[noreturn]] void FATALERR(const std::string& message) {
    endOfFuzzRun(255, message);
    // A failure while the report itself is written must not start a second report: the
    // terminal is put back and the first message goes to standard error; a failure in that
    // too just ends the program.
    static int reports = 0;
    static std::string firstMessage;
    if (++reports > 2) endProcessNow(255);
    if (reports == 2) {
        terminalRestore();
        writeReport(firstMessage, true);
        endProcessNow(255);
    }
    firstMessage = message;
    // Lines already written to standard output go out before the report and are not lost.
    std::fflush(nullptr);

    if (terminal.active) {
        terminalMouseReporting(false);  // a click during the wait would only send bytes
        keepReportInSight();
        PUTLINE("");
        PUTLINE(message);
        if (bothEndsTerminal()) {
            PUTTEXT("Press any key to return to system");
            terminalPresent();
            waitForOneKey();
            PUTLINE("");
        }
        terminalPresent();
        terminalRestore();
    } else {
        writeReport(message, true);
    }
    endProcessNow(255);
}

[[noreturn]] void endWithError(const std::string& message) {
    endOfFuzzRun(1, message);
    std::fflush(nullptr);
    terminalRestore();
    writeReport(message, false);
    endProcessNow(1);
}

[[noreturn]] void endRun(int code) {
    endOfFuzzRun(code, std::string());
    std::exit(code);
}

}  // namespace zelo
