// The DOS look-ups of drives, directories and files over the Linux file system's one drive C:,
// the program's own path, and the DOS shell. The look-ups never fail and never end the
// program; only a shell that cannot start does.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/terminal.h"

namespace zelo {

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
