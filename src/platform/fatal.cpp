// The fatal error report. One path out for every failing operation: the message where the
// user sees it, a key press when someone is there to give it, exit code 255. The shutdown
// steps of a normal end do not run.
#include "platform/fatal.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace zelo {

namespace {

void writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void waitForOneKey() {
    terminalPoll(0);
    screen.pendingKeys.clear();
    while (screen.pendingKeys.empty()) terminalPoll(100);
    screen.pendingKeys.clear();
}

}  // namespace

[[noreturn]] void FATALERR(const std::string& message) {
    // A failure while the report itself is written must not start a second report.
    static bool reporting = false;
    if (reporting) _exit(255);
    reporting = true;

    if (terminal.active) {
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
        writeAll(STDERR_FILENO, "\n" + message + "\n");
    }
    _exit(255);
}

}  // namespace zelo
