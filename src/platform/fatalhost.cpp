// The fatal error report's host operations on Linux: lines end in LF.
#include "platform/fatalhost.h"

#include <unistd.h>

#include <ctime>

#include "platform/devices.h"

namespace zelo {

void writeErrorLines(const std::string& lines, bool lineEndFirst) {
    const std::string bytes = (lineEndFirst ? "\n" : "") + lines + "\n";
    streamWrite(STDERR_FILENO, bytes.data(), bytes.size());
}

void pauseBeforeReportKey() {
    const timespec pause = {0, 300L * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

[[noreturn]] void endProcessNow(int code) { _exit(code); }

}  // namespace zelo
