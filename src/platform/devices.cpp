// DOS devices as channels: the printer is the spooler `lpr` fed through a pipe, started
// without a shell (fork and execvp with an argument vector), so no name ever reaches a command
// line; NUL: discards. A spooler that exits early is "Device fault", not the end of ZELO by a
// broken pipe, so SIGPIPE is ignored while the pipe is written; other streams and files are
// written the same way.
#include "platform/devices.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/terminal.h"

namespace zelo {

namespace {

struct DeviceName {
    const char* name;
    DeviceKind kind;
};

// clang-format off
const DeviceName deviceNames[] = {
    {"LPT1", DeviceKind::Printer}, {"LPT2", DeviceKind::Printer}, {"LPT3", DeviceKind::Printer},
    {"PRN", DeviceKind::Printer},  {"NUL", DeviceKind::Null},
};
// clang-format on

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The spooler's own messages would scribble over the presented screen; the channel reports
// its failure instead.
void quietChildOutput() {
    if (!terminal.active) return;
    int null = ::open("/dev/null", O_WRONLY);
    if (null < 0) return;
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
}

// In the child between fork and exec: only async-signal-safe calls. The errno of a failed
// exec goes back through the close-on-exec report pipe.
[[noreturn]] void runSpooler(int input, int report) {
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);  // ignored by ZELO alone: an ignored signal outlives exec
    ::dup2(input, STDIN_FILENO);
    quietChildOutput();
    char* const argv[] = {const_cast<char*>(SpoolerCommand), nullptr};
    ::execvp(SpoolerCommand, argv);
    int error = errno;
    ssize_t ignored = ::write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

void closeBoth(const int fds[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
}

// Whether the child's exec went through: the report pipe closes empty on success.
bool spoolerStarted(int report) {
    int error = 0;
    ssize_t n;
    do n = ::read(report, &error, sizeof error);
    while (n < 0 && errno == EINTR);
    return n == 0;
}

int waitStatus(pid_t pid) {
    int status = 0;
    pid_t done;
    do done = ::waitpid(pid, &status, 0);
    while (done < 0 && errno == EINTR);
    return done == pid ? status : -1;
}

}  // namespace

DeviceKind deviceKindOf(const Text& name) {
    std::string upper = UPPERTXT(name);
    if (endsWith(upper, ":BIN")) upper.resize(upper.size() - 3);
    if (!endsWith(upper, ":")) return DeviceKind::NotDevice;
    std::string device = upper.substr(0, upper.size() - 1);
    if (device.size() < 2 || device.find_first_of(":\\/") != std::string::npos)
        return DeviceKind::NotDevice;
    for (const DeviceName& known : deviceNames)
        if (device == known.name) return known.kind;
    return DeviceKind::Unknown;
}

const char* printerOpen(PrinterPipe& printer) {
    printer = PrinterPipe{};
    int input[2], report[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return "Device unavailable";
    if (::pipe2(report, O_CLOEXEC) != 0) {
        closeBoth(input);
        return "Device unavailable";
    }
    pid_t pid = ::fork();
    if (pid == 0) runSpooler(input[0], report[1]);
    ::close(input[0]);
    ::close(report[1]);
    bool started = pid > 0 && spoolerStarted(report[0]);
    ::close(report[0]);
    if (!started) {
        ::close(input[1]);
        if (pid > 0) waitStatus(pid);
        return "Device unavailable";
    }
    printer = PrinterPipe{input[1], pid};
    return nullptr;
}

WriteSignalsIgnored::WriteSignalsIgnored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &savedPipe_);
    ::sigaction(SIGXFSZ, &ignore, &savedSize_);
}

WriteSignalsIgnored::~WriteSignalsIgnored() {
    ::sigaction(SIGXFSZ, &savedSize_, nullptr);
    ::sigaction(SIGPIPE, &savedPipe_, nullptr);
}

int streamWrite(int fd, const char* bytes, size_t count) {
    WriteSignalsIgnored quiet;
    int error = 0;
    while (count > 0 && error == 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            continue;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return error;
}

const char* printerWrite(PrinterPipe& printer, const char* bytes, size_t count) {
    return streamWrite(printer.fd, bytes, count) != 0 ? "Device fault" : nullptr;
}

const char* printerClose(PrinterPipe& printer) {
    if (printer.fd < 0) return nullptr;
    ::close(printer.fd);
    int status = waitStatus(printer.pid);
    printer = PrinterPipe{};
    bool printed = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return printed ? nullptr : "Device fault";
}

void printerCancel(PrinterPipe& printer) {
    if (printer.fd < 0) return;
    ::kill(printer.pid, SIGTERM);
    ::close(printer.fd);
    waitStatus(printer.pid);
    printer = PrinterPipe{};
}

}  // namespace zelo
