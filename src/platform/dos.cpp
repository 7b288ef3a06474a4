// Mouse and DOS services on a Linux terminal and file system: the virtual pointer in the
// driver's plane of 8 pixels per cell, and the DOS look-ups over the one drive C:. The
// look-ups never fail and never end the program; only a shell that cannot start does.
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/geometry.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace zelo {

// ---- Mouse ------------------------------------------------------------------------------

namespace {

constexpr int16_t ReportedButtons = 2;  // what a terminal with mouse reporting offers

int16_t clampPixel(int32_t value, int16_t low, int16_t high) {
    return static_cast<int16_t>(std::clamp<int32_t>(value, low, high));
}

void mouseClampPointer() {
    mouse.x = clampPixel(mouse.x, mouse.xmin, mouse.xmax);
    mouse.y = clampPixel(mouse.y, mouse.ymin, mouse.ymax);
}

// A driver reset: pointer hidden in the middle of the plane, full limits, no presses.
void mouseReset() {
    mouse = MouseState{};
    mouse.x = static_cast<int16_t>((mouse.xmax + 1) / 2);
    mouse.y = static_cast<int16_t>((mouse.ymax + 1) / 2);
}

}  // namespace

void MSRESET(int16_t& buttons) {
    buttons = 0;
    if (terminalHasMouse()) {
        mouseReset();
        buttons = ReportedButtons;
        terminalMouseReporting(true);
        mouse.reporting = true;
    }
    mouse.buttons = buttons;
}

void MSSHOW() { mouse.visible = true; }

void MSHIDE() { mouse.visible = false; }

void MSSTATE(int16_t& row, int16_t& column) {
    row = static_cast<int16_t>(mouse.y / PixelsPerCell + 1);
    column = static_cast<int16_t>(mouse.x / PixelsPerCell + 1);
}

void MSPRESS(int16_t& left, int16_t& right) {
    left = mouse.leftPresses;
    right = mouse.rightPresses;
    mouse.leftPresses = 0;
    mouse.rightPresses = 0;
}

void MSWHEEL(int16_t& notches) {
    notches = mouse.wheelNotches;
    mouse.wheelNotches = 0;
}

// The driver takes the two ends of a range in either order.
void MSLIMIT(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax) {
    mouse.xmin = std::min(xmin, xmax);
    mouse.xmax = std::max(xmin, xmax);
    mouse.ymin = std::min(ymin, ymax);
    mouse.ymax = std::max(ymin, ymax);
    mouseClampPointer();
}

void MSMOVE(int16_t row, int16_t column) {
    mouse.x =
        clampPixel((int32_t{column} - 1) * PixelsPerCell + InsideCell, mouse.xmin, mouse.xmax);
    mouse.y = clampPixel((int32_t{row} - 1) * PixelsPerCell + InsideCell, mouse.ymin, mouse.ymax);
}

// ---- Drives, directories and files --------------------------------------------------------

namespace {

constexpr char OnlyDrive = 'C';

// What DOS sees of a path: the text up to its first NUL. The whole rest is looked up: a cut
// name would answer for another file than the one that is then opened.
Text nameBuffer(const Text& path) { return path.substr(0, path.find('\0')); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool driveExists(char letter) { return letter == OnlyDrive || letter == OnlyDrive + ('a' - 'A'); }

// "X:" or "X:\": a drive and nothing else.
bool isDriveOnly(const Text& path) {
    if (path.size() < 2 || path.size() > 3 || !isLetter(path[0]) || path[1] != ':') return false;
    return path.size() == 2 || isSeparator(path[2]);
}

bool namesMissingDrive(const Text& path) {
    return path.size() >= 2 && path[1] == ':' && !driveExists(path[0]);
}

bool hostIsDirectory(const std::string& host) {
    struct stat info {};
    return ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A regular file that opens for reading: a FIFO, a device or a socket is no file to read,
// and whoever reads it next would wait on it. It is looked at before it is opened, so that no
// FIFO is ever opened here (that would let a writer waiting on it through); the open is
// non-blocking all the same, for an entry put in its place meanwhile.
bool hostIsReadableFile(const std::string& host) {
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool isFile = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return isFile;
}

std::string workingDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace

int16_t FEXISTS(const Text& path) {
    Text name = nameBuffer(path);
    if (name.empty() || namesMissingDrive(name)) return 0;
    return hostIsReadableFile(hostPath(name)) ? -1 : 0;
}

bool entryExists(const Text& path) {
    Text name = nameBuffer(path);
    if (name.empty() || namesMissingDrive(name)) return false;
    struct stat info {};
    return ::lstat(hostPath(name).c_str(), &info) == 0;
}

void EXEPATH(Text& buffer, int16_t& length) {
    Text path;
    Text dosPath = dosMapping.exePath.empty() ? Text() : dosPathOf(dosMapping.exePath);
    // The whole path, however long: a cut one would name another file for SELFDOC and the
    // ZELO.INI look-up. The buffer grows to hold it.
    if (!dosPath.empty()) path = "C:" + dosPath;
    if (buffer.size() < path.size()) buffer.resize(path.size(), ' ');
    buffer.replace(0, path.size(), path);
    length = static_cast<int16_t>(path.size());
}

Text CURDRIVE() { return Text(1, OnlyDrive); }

// dosPathOf gives "\" at the root and the empty text outside it.
Text CURDIR(const Text& drive) {
    if (!drive.empty() && !driveExists(drive[0])) return "";
    std::string cwd = workingDirectory();
    return cwd.empty() ? Text() : dosPathOf(cwd);
}

// C: is the only drive and always the current one: selecting it changes nothing, and DOS
// ignores a drive that does not exist.
void SETDRIVE(const Text&) {}

int16_t DIREXIST(const Text& path) {
    Text name = nameBuffer(path);
    if (name.empty() || name.find_first_of("?*") != Text::npos) return 0;
    if (name.size() == 1 && isSeparator(name[0])) return -1;
    if (isDriveOnly(name)) return driveExists(name[0]) ? -1 : 0;
    if (isSeparator(name.back()) || namesMissingDrive(name)) return 0;
    return hostIsDirectory(hostPath(name)) ? -1 : 0;
}

// ---- Version, exit code, command tail --------------------------------------------------------

namespace {

constexpr int16_t DosMajor = 6;
constexpr int16_t DosMinor = 22;

uint8_t keptExitCode = 0;

}  // namespace

void DOSVER(int16_t& major, int16_t& minor) {
    major = DosMajor;
    minor = DosMinor;
}

void SETEXIT(int16_t code) { keptExitCode = static_cast<uint8_t>(code & 0xFF); }

int16_t exitCode() { return keptExitCode; }

Text CMDTAIL() {
    const Text& args = dosMapping.args;
    size_t start = args.find_first_not_of(' ');
    if (start == Text::npos) return "";
    size_t end = args.find_first_of(Text("\r\0", 2), start);
    Text tail = args.substr(start, end == Text::npos ? Text::npos : end - start);
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return tail;
}

std::vector<std::string> commandArguments() { return dosMapping.arguments; }

// ---- Clock and pause -------------------------------------------------------------------------

namespace {

// CLOCKSEC counts in hundredths: a wake time this much past the caller's limit is one the
// caller's own test of the clock has certainly passed, rounding included.
constexpr int64_t WakeMarginMs = 20;

}  // namespace

double CLOCKSEC() {
    int64_t hundredths = monotonicMs() / 10;
    return static_cast<double>(hundredths) / 100 + dosMapping.clockOffset;
}

void setWakeTime(double seconds) {
    const double left = std::clamp(seconds - CLOCKSEC(), 0.0, double{INT32_MAX} / 1000);
    // Whole milliseconds, rounded up, so the wake never comes before the deadline.
    const double ms = left * 1000;
    int64_t wholeMs = static_cast<int64_t>(ms);
    if (static_cast<double>(wholeMs) < ms) ++wholeMs;
    terminalWakeBy(monotonicMs() + wholeMs + WakeMarginMs);
}

void clearWakeTime() { terminalWakeCleared(); }

// Keys come from the controlling terminal, so the pause waits whenever the screen is shown on
// one, standard input redirected or not; without a terminal nobody could cut it short. The
// wait sleeps until a key or the end of the pause, whatever else wakes it meanwhile.
void SLEEPSEC(int32_t seconds) {
    if (!terminal.active) return;
    const int64_t deadline = monotonicMs() + int64_t{seconds} * 1000;
    while (screen.pendingKeys.empty()) {
        if (seconds == 0) {
            terminalPoll(NoTimeLimit);
            continue;
        }
        const int64_t left = deadline - monotonicMs();
        if (left <= 0) return;
        terminalPoll(static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    }
}

// ---- The DOS shell ----------------------------------------------------------------------------

namespace {

// The user's interactive shell: COMSPEC names it as on DOS, else the login shell.
std::string shellProgram() {
    for (const char* variable : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "/bin/sh";
}

// The shell owns the keyboard while it runs: ZELO ignores the terminal's interrupt keys as
// the shell's parent, the shell gets them with their usual meaning.
constexpr int ShellSignals[] = {SIGINT, SIGQUIT};

[[noreturn]] void shellChild(const std::string& program, int reportFd) {
    for (int sig : ShellSignals) ::signal(sig, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);  // ignored by ZELO alone: an ignored signal outlives exec
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execvp(argv[0], argv);
    int error = errno;
    ssize_t written = ::write(reportFd, &error, sizeof error);
    (void)written;
    ::_exit(127);
}

// What the child reported before its exec failed; 0 when the pipe closed empty on exec.
int startError(int reportFd) {
    int error = 0;
    ssize_t got;
    while ((got = ::read(reportFd, &error, sizeof error)) < 0 && errno == EINTR) {}
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// Runs the shell and waits for it; the errno of a failed start, 0 when it ran.
int runShell(const std::string& program) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    struct sigaction ignore {
    }, saved[2];
    ignore.sa_handler = SIG_IGN;
    for (int i = 0; i < 2; ++i) ::sigaction(ShellSignals[i], &ignore, &saved[i]);

    int error = 0;
    pid_t child = ::fork();
    if (child == 0) shellChild(program, report[1]);
    if (child < 0) error = errno;
    ::close(report[1]);
    if (child > 0) {
        error = startError(report[0]);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    }
    ::close(report[0]);
    for (int i = 0; i < 2; ++i) ::sigaction(ShellSignals[i], &saved[i], nullptr);
    return error;
}

}  // namespace

void DOSSHELL() {
    terminalSuspend();  // presents first, so the line that says how to come back is seen
    int error = runShell(shellProgram());
    terminalResume();
    if (error == ENOMEM) FATALERR("Out of memory");
    if (error != 0) FATALERR("Illegal function call");
}

}  // namespace zelo
