// The terminal side of the platform: /dev/tty in raw mode, its capabilities and size, the
// wait for input, the signals and the one restore routine. Policy: signal handlers only write
// the signal's number into a self-pipe and the next poll acts on it; every way out (normal
// end, exit(), FATALERR, every signal whose default action ends the program, a hung-up
// terminal) passes through terminalRestore, which is safe to call any number of times, and a
// signal then ends the program by its own default action, so the parent sees that signal. A
// crash never comes back to a poll: its handler writes the same prepared leaving bytes itself,
// then lets the signal act. A signal the invoker ignored stays ignored; SIGXFSZ is ignored, so
// a file-size limit is a write error. The wait for input never ticks: it sleeps in poll()
// until something can have changed.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "bytes/cp437.h"
#include "platform/clock.h"
#include "platform/dosstate.h"
#include "platform/keys.h"
#include "platform/ownfile.h"
#include "platform/palette.h"
#include "platform/presenter.h"
#include "platform/screen.h"

// term.h names every capability as a macro; these few clash with ordinary words.
#include <term.h>
#undef bell
#undef columns
#undef lines

namespace zelo {

TerminalState terminal;

namespace {

// xterm any-motion tracking (mode 1003) with SGR encoding (mode 1006), and back.
constexpr std::string_view MouseOn = "\x1b[?1003h\x1b[?1006h";
constexpr std::string_view MouseOff = "\x1b[?1006l\x1b[?1003l";

// xterm's metaSendsEscape (mode 1036): Alt and a key as ESC and the key, where xterm as it
// comes sends the key with the eighth bit set. DECRQM first asks for its state, so that the
// way out can put it back; the answer comes with the keys.
constexpr std::string_view MetaAsk = "\x1b[?1036$p";
constexpr std::string_view MetaOn = "\x1b[?1036h";
constexpr std::string_view MetaOff = "\x1b[?1036l";
constexpr int MetaMode = 1036;
enum DecrpmValue { NotRecognized = 0, ModeSet = 1, ModeReset = 2, PermanentlySet = 3 };

// Terminals known to report the mouse when terminfo does not say so (no kmous).
// clang-format off
constexpr std::string_view mouseTerminals[] = {
    "xterm", "screen", "tmux", "rxvt", "alacritty", "foot", "kitty", "wezterm", "vte",
    "gnome", "konsole", "putty", "mintty", "st-",
};
// clang-format on

// Sizes beyond this are shown as if they were this: cells past the model stay blank anyway,
// and the front buffer stays small whatever the terminal claims.
constexpr int MaxTerminalSide = 1000;

// The signals whose default action ends the program and that may come at any moment, and the
// stop from job control: all acted on by the next poll. The real-time signals (SIGRTMIN to
// SIGRTMAX), which end the program too, join them at start.
constexpr int PipedSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1,
                                SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF,
                                SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT, SIGTSTP};

// The signals of a crash, handled once and then left to their own action.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

struct TtyState {
    int fd = -1;
    termios saved{};
    volatile sig_atomic_t raw = 0;           // our modes are in force; the crash handler reads it
    std::string leaveBytes;                  // the whole scrolling region, mouse reporting and
                                             // Alt as ESC off (unless it was on before),
                                             // attributes reset, cursor shown, keypad off: prepared
                                             // with the size, for the crash handler
    struct sigaction savedActions[NSIG] {};  // what each handled signal did before
    bool suspended = false;                  // the DOS shell has the terminal
    bool mouseBeforeShell = false;
    bool handlersInstalled = false;
    bool jobControl = false;  // the invoker left SIGTSTP to stop the program: a shell's job
    std::vector<int> piped;   // the signals whose handler writes to signalPipe
    int signalPipe[2] = {-1, -1};
    int32_t bellsRung = 0;  // the model's bell count as far as the terminal rang it
    std::string modeBytes;  // modes set since the last write, sent with the next one
    int64_t lastPollMs = 0;
    int emptyLooks = 0;       // looks in a row that found nothing, with nothing changed
    int64_t wakeMs = -1;      // the end of the caller's timed wait; -1: none
    int lineColumn = 1;       // plain output: the column, for tab stops
    int metaBefore = -1;      // the terminal's answer on mode 1036 before ZELO set it; -1: none yet
    bool metaWanted = false;  // mode 1036 to be set with the next wait for input
    bool metaAsked = false;   // its state asked for
    bool metaSet = false;     // set by ZELO, to be put back on the way out
};

TtyState tty;

// A polling loop may look twice before it turns to the mouse (WAITKEY looks once before its
// loop begins), so a look sleeps only after two empty ones: by then the caller has seen every
// press counted before.
constexpr int EmptyLooksBeforeSleep = 2;

void countEmptyLook() { tty.emptyLooks = std::min(tty.emptyLooks + 1, EmptyLooksBeforeSleep); }

// The bells the model counted since the last presentation.
std::string bellBytes() {
    std::string bells;
    for (int32_t n = screen.beepCount - tty.bellsRung; n > 0; --n) bells += termCaps.bell;
    tty.bellsRung = screen.beepCount;
    return bells;
}

void writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void writeTerminal(std::string_view bytes) {
    if (tty.fd >= 0 && !bytes.empty()) writeAll(tty.fd, bytes);
}

// A mode (the keypad's, mouse reporting) matters only once the program reads or draws, so it
// waits for the next presentation or wait and goes out in the same write.
void setMode(std::string_view bytes) { tty.modeBytes += bytes; }

void sendModes() {
    writeTerminal(tty.modeBytes);
    tty.modeBytes.clear();
}

// ---- Start-up steps ---------------------------------------------------------------------

void keepArguments(int argc, char** argv) {
    std::string args;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) args += ' ';
        args += argv[i];
    }
    dosMapping.args = args;
    dosMapping.arguments.assign(argv + std::min(argc, 1), argv + argc);
    dosMapping.ownFile = findOwnFile(argc > 0 ? argv[0] : nullptr);
    char real[PATH_MAX];
    if (::realpath(dosMapping.ownFile.c_str(), real) != nullptr) dosMapping.exePath = real;
}

void closeTerminal() {
    ::close(tty.fd);
    tty.fd = -1;
}

bool openTerminal() {
    tty.fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty.fd < 0) return false;
    if (::tcgetattr(tty.fd, &tty.saved) == 0) return true;
    closeTerminal();
    return false;
}

// Raw input, output processing kept: keys arrive byte by byte, Ctrl-C, Ctrl-Z, Ctrl-S and
// Ctrl-Q are keys like any other.
bool enterRawMode() {
    termios raw = tty.saved;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tty.raw = ::tcsetattr(tty.fd, TCSADRAIN, &raw) == 0;
    return tty.raw;
}

// terminfo answers (char*)-1 for a name that is not a string capability.
bool hasString(const char* value) {
    const char* notString = reinterpret_cast<char*>(-1);  // NOLINT(performance-no-int-to-ptr)
    return value != nullptr && value != notString;
}

// A capability that the presenter cannot do without keeps its ANSI form when terminfo
// lacks it; an optional one is then simply not sent.
void takeCapability(const char* name, std::string& into, bool essential) {
    const char* value = tigetstr(name);
    if (hasString(value))
        into = withoutPadding(value);
    else if (!essential)
        into.clear();
}

// tigetflag answers -1 for a name that is no flag, 0 for one the terminal lacks.
bool hasFlag(const char* name) { return tigetflag(name) > 0; }

// Direct colour is announced as an extended capability of some type: a flag, a number of
// bits, or a string.
bool hasDirectColour() {
    return hasFlag("RGB") || hasFlag("Tc") || tigetnum("RGB") > 0 || hasString(tigetstr("RGB"));
}

void takeKeyStrings() {
    for (size_t i = 0; i < terminfoKeyCount; ++i) {
        const TerminfoKey& entry = terminfoKeys[i];
        const char* value = tigetstr(entry.capability);
        if (hasString(value) && value[0] == '\x1b' && value[1] != '\0')
            terminalKeys.push_back(KeySequence{value, entry.key, entry.modifier});
    }
}

struct NamedString {
    const char* name;
    std::string TerminalCaps::*field;
    bool essential;
};

// clang-format off
constexpr NamedString terminfoStrings[] = {
    {"cup", &TerminalCaps::cursorAddress, true},     {"clear", &TerminalCaps::clearScreen, true},
    {"sgr0", &TerminalCaps::resetAttributes, true},  {"civis", &TerminalCaps::hideCursor, false},
    {"cnorm", &TerminalCaps::showCursor, false},     {"smkx", &TerminalCaps::keypadOn, false},
    {"rmkx", &TerminalCaps::keypadOff, false},       {"bel", &TerminalCaps::bell, false},
    {"home", &TerminalCaps::cursorHome, false},      {"cr", &TerminalCaps::carriageReturn, false},
    {"hpa", &TerminalCaps::columnAddress, false},    {"vpa", &TerminalCaps::rowAddress, false},
    {"cuf1", &TerminalCaps::cursorRight, false},     {"cub1", &TerminalCaps::cursorLeft, false},
    {"cuu1", &TerminalCaps::cursorUp, false},        {"cud1", &TerminalCaps::cursorDown, false},
    {"cuf", &TerminalCaps::cursorRightBy, false},    {"cub", &TerminalCaps::cursorLeftBy, false},
    {"cuu", &TerminalCaps::cursorUpBy, false},       {"cud", &TerminalCaps::cursorDownBy, false},
    {"el", &TerminalCaps::eraseLine, false},         {"csr", &TerminalCaps::scrollRegion, false},
    {"ind", &TerminalCaps::scrollForward, false},    {"ri", &TerminalCaps::scrollReverse, false},
    {"indn", &TerminalCaps::scrollForwardBy, false}, {"rin", &TerminalCaps::scrollReverseBy, false},
    {"il1", &TerminalCaps::insertLine, false},       {"il", &TerminalCaps::insertLines, false},
    {"dl1", &TerminalCaps::deleteLine, false},       {"dl", &TerminalCaps::deleteLines, false},
    {"sc", &TerminalCaps::saveCursor, false},        {"rc", &TerminalCaps::restoreCursor, false},
};
// clang-format on

struct NamedMonoString {
    const char* name;
    std::string MonoStrings::*field;
};

// The attributes a terminal without colours is drawn with; standout stands in for reverse
// video where the terminal has only that.
constexpr NamedMonoString terminfoMonoStrings[] = {
    {"bold", &MonoStrings::bold},    {"smul", &MonoStrings::underline},
    {"smso", &MonoStrings::reverse}, {"rev", &MonoStrings::reverse},
    {"blink", &MonoStrings::blink},
};

void takeMonoStrings() {
    MonoStrings& strings = termCaps.monoStrings;
    strings = MonoStrings{.bold = {}, .underline = {}, .reverse = {}, .blink = {}};
    for (const NamedMonoString& entry : terminfoMonoStrings) {
        const char* value = tigetstr(entry.name);
        if (hasString(value)) strings.*entry.field = withoutPadding(value);
    }
}

// The terminal line's output processing, which CR and LF pass through on their way.
void takeLineProcessing() {
    tcflag_t out = tty.saved.c_oflag;
    bool processed = (out & OPOST) != 0;
    termCaps.newlineReturns = processed && (out & ONLCR) != 0;
    termCaps.plainLineControls = !processed || (out & (OCRNL | ONOCR | ONLRET)) == 0;
}

// Unknown $TERM: the ANSI defaults stand, with the colours the environment names.
bool loadCapabilities() {
    takeLineProcessing();
    int error = 0;
    bool known = setupterm(nullptr, tty.fd, &error) == 0;  // 0: OK
    if (known) {
        for (const NamedString& entry : terminfoStrings)
            takeCapability(entry.name, termCaps.*entry.field, entry.essential);
        termCaps.backColourErase = hasFlag("bce");
        termCaps.autoMargins = hasFlag("am");
        termCaps.wrapWaits = hasFlag("xenl");
        termCaps.moveInColour = hasFlag("msgr");
        termCaps.mouseKey = hasString(tigetstr("kmous"));
        terminal.colours = std::max(tigetnum("colors"), 0);  // -1: the capability is absent
        takeKeyStrings();
        takeMonoStrings();
    }
    termCaps.palette = paletteFor(terminal.colours, known && hasDirectColour(),
                                  std::getenv("COLORTERM"), std::getenv("ZELO_PALETTE"));
    return known;
}

// TERM=dumb, or a description without cursor addressing: no screen can be shown there, only
// lines. A terminal without a description (TERM unset or unknown) keeps the ANSI defaults.
bool canAddressCursor(bool described) {
    const char* name = std::getenv("TERM");
    if (name != nullptr && std::string_view(name) == "dumb") return false;
    return !described || hasString(tigetstr("cup"));
}

int16_t sideOf(int measured, const char* capability, int16_t fallback) {
    if (measured <= 0 && cur_term != nullptr) measured = tigetnum(capability);
    if (measured <= 0) return fallback;
    return static_cast<int16_t>(std::min(measured, MaxTerminalSide));
}

// Mode 1036, once set, stays set only where it was set before; where the terminal did not
// answer, or does not know the mode, it is reset, its power-on state.
std::string_view metaBackBytes() {
    bool wasSet = tty.metaBefore == ModeSet || tty.metaBefore == PermanentlySet;
    return tty.metaSet && !wasSet ? MetaOff : std::string_view{};
}

void prepareLeaveBytes() {
    tty.leaveBytes = regionBackBytes(terminal.termRows) + std::string(MouseOff) +
                     std::string(metaBackBytes()) + termCaps.resetAttributes + termCaps.showCursor +
                     termCaps.keypadOff;
}

// The leaving bytes give the terminal its whole scrolling region back, which depends on its size.
void measureTerminal() {
    winsize size{};
    bool known = ::ioctl(tty.fd, TIOCGWINSZ, &size) == 0;
    terminal.termRows = sideOf(known ? size.ws_row : 0, "lines", 25);
    terminal.termColumns = sideOf(known ? size.ws_col : 0, "cols", 80);
    prepareLeaveBytes();
}

void onSignal(int number) {
    int savedErrno = errno;
    unsigned char byte = static_cast<unsigned char>(number);
    ssize_t written = ::write(tty.signalPipe[1], &byte, 1);
    (void)written;
    errno = savedErrno;
}

// Only write and tcsetattr, both safe in a handler. SA_RESETHAND has put the default action
// back, so the signal raised again (or the fault met again) ends the program as it would have.
void onCrash(int number) {
    if (tty.raw) {
        ssize_t written = ::write(tty.fd, tty.leaveBytes.data(), tty.leaveBytes.size());
        (void)written;
        ::tcsetattr(tty.fd, TCSAFLUSH, &tty.saved);
        tty.raw = 0;
    }
    ::raise(number);
}

void takeSignal(int number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, &tty.savedActions[number]);
}

// One the invoker ignored stays ignored: it asked that the program not end by it.
void pipeSignal(int number) {
    takeSignal(number, onSignal, SA_RESTART);
    if (tty.savedActions[number].sa_handler == SIG_IGN)
        ::sigaction(number, &tty.savedActions[number], nullptr);
    else
        tty.piped.push_back(number);
}

// A job that is not the terminal's foreground job (started with &, or continued with bg) is
// stopped by the kernel (SIGTTOU) at its first change of the terminal's modes, until fg. While
// it waits there, the signals it takes go back to their default action, which ends even a
// stopped program: a plain kill, or a timeout's, still ends it.
void waitForForeground() {
    if (tty.fd < 0 || ::tcgetpgrp(tty.fd) == ::getpgrp()) return;
    std::vector<struct sigaction> handled(tty.piped.size());
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (size_t i = 0; i < tty.piped.size(); ++i)
        if (tty.piped[i] != SIGWINCH) ::sigaction(tty.piped[i], &byDefault, &handled[i]);
    termios modes{};
    if (::tcgetattr(tty.fd, &modes) == 0) ::tcsetattr(tty.fd, TCSANOW, &modes);
    for (size_t i = 0; i < tty.piped.size(); ++i)
        if (tty.piped[i] != SIGWINCH) ::sigaction(tty.piped[i], &handled[i], nullptr);
}

bool installSignals() {
    if (::pipe2(tty.signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    for (int number : PipedSignals) pipeSignal(number);
    tty.jobControl = tty.savedActions[SIGTSTP].sa_handler != SIG_IGN;
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) pipeSignal(number);
    takeSignal(SIGWINCH, onSignal, SA_RESTART);  // a resize is always seen
    tty.piped.push_back(SIGWINCH);
    for (int number : CrashSignals) takeSignal(number, onCrash, SA_RESETHAND);
    takeSignal(SIGXFSZ, SIG_IGN, 0);
    tty.handlersInstalled = true;
    return true;
}

// Each signal goes back to what it did before ZELO took it.
void giveSignalsBack() {
    for (int number : tty.piped) ::sigaction(number, &tty.savedActions[number], nullptr);
    for (int number : CrashSignals) ::sigaction(number, &tty.savedActions[number], nullptr);
    ::sigaction(SIGXFSZ, &tty.savedActions[SIGXFSZ], nullptr);
    tty.piped.clear();
    tty.handlersInstalled = false;
}

// The signal's own default action ends the program, so that whoever waits for it learns how
// it ended (killed by that signal, with a core dump where the signal makes one).
[[noreturn]] void endByDefaultAction(int number) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(number, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    ::_exit(128 + number);  // a signal whose default action would not have ended it
}

// The terminal as ZELO found it. TCSAFLUSH also drops what was typed ahead, TCSADRAIN keeps it.
void leaveRawMode(int when) {
    tty.modeBytes.clear();  // set or not, the leaving bytes switch them off
    tty.metaWanted = false;
    writeTerminal(tty.leaveBytes);
    ::tcsetattr(tty.fd, when, &tty.saved);
    tty.raw = 0;
    tty.metaSet = false;
    prepareLeaveBytes();
}

// For a way out through exit() that did not restore: what the model holds is still shown.
void restoreAtExit() {
    terminalPresent();
    terminalRestore();
}

// ---- Input ------------------------------------------------------------------------------

// A terminal that knows mode 1036 has now set it, unless it can never be set.
void takeModeReports() {
    for (const ModeReport& report : keyDecoder.modes) {
        if (report.mode != MetaMode) continue;
        tty.metaBefore = report.value;
        terminal.metaSendsEscape = report.value >= ModeSet && report.value <= PermanentlySet;
        prepareLeaveBytes();
    }
    keyDecoder.modes.clear();
}

// What the decoder finished goes to the model's key queue and the driver's mouse.
void handOnDecoded() {
    takeModeReports();
    for (std::string& key : keyDecoder.keys) screen.pendingKeys.push_back(std::move(key));
    keyDecoder.keys.clear();
    for (const MouseReport& report : keyDecoder.reports)
        mouseApply(mouse, report, terminal.termRows, screen.rows);
    keyDecoder.reports.clear();
}

// The cursor stood wherever the last screen left it, often in the status line's last cell.
// It goes where a normal end leaves it, the start of the row above the bottom one, so the
// shell's next line starts on a line of its own and nothing of the screen scrolls away.
[[noreturn]] void endBySignal(int number) {
    const int row = std::max(1, std::min<int>(screen.rows, terminal.termRows) - 1);
    if (tty.raw) writeTerminal(cursorBytes(static_cast<int16_t>(row), 1));
    terminalRestore();
    endByDefaultAction(number);
}

// The terminal's modes set again and the whole model shown, after the terminal was left to
// another program: what it shows and its size may both have changed meanwhile.
void presentAgain() {
    terminal.active = true;
    measureTerminal();
    setMode(termCaps.keypadOn);
    tty.metaWanted = true;
    if (tty.mouseBeforeShell) terminalMouseReporting(true);
    frontForget(frontBuffer);
    terminalPresent();
}

// Raw mode again after a stop. The shell's fg has handed the terminal back; a copy continued
// in the background (bg) is stopped again by the kernel (SIGTTOU) when it sets the modes, until
// it is brought to the foreground, so it never takes the terminal from the shell.
void continueAfterStop() {
    if (!tty.suspended) return;
    tty.suspended = false;
    waitForForeground();
    if (!enterRawMode()) endBySignal(SIGHUP);
    presentAgain();
}

// A stop, sent from outside (kill -TSTP) or asked for by Ctrl-Z (then to the whole process
// group, so that a program waiting on ZELO, such as man, stops with it): the terminal goes
// back to its own modes while ZELO is stopped, and raw mode and the whole screen come back
// when it continues.
void stopForJobControl(bool wholeGroup) {
    terminalSuspend();
    struct sigaction stop {
    }, handled{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &handled);
    if (wholeGroup)
        ::kill(0, SIGTSTP);  // stopped here until SIGCONT, like the rest of the group
    else
        ::raise(SIGTSTP);
    ::sigaction(SIGTSTP, &handled, nullptr);
    continueAfterStop();
}

void resized() {
    measureTerminal();
    frontForget(frontBuffer);
    terminalPresent();
}

void handleSignals() {
    unsigned char numbers[64];
    ssize_t got = ::read(tty.signalPipe[0], numbers, sizeof numbers);
    bool resize = false;
    for (ssize_t i = 0; i < got; ++i) {
        if (numbers[i] == SIGWINCH)
            resize = true;
        else if (numbers[i] == SIGTSTP)
            stopForJobControl(false);
        else
            endBySignal(numbers[i]);
    }
    if (resize) resized();
}

// The shorter of a wait and a limit in milliseconds; a negative one has no limit.
int sooner(int waitMs, int64_t limitMs) {
    if (limitMs < 0) return waitMs;
    int limit = static_cast<int>(std::min<int64_t>(limitMs, INT_MAX));
    return waitMs < 0 ? limit : std::min(waitMs, limit);
}

int msUntilWake() {
    if (tty.wakeMs < 0) return NoTimeLimit;
    return static_cast<int>(std::clamp<int64_t>(tty.wakeMs - monotonicMs(), 0, INT_MAX));
}

// Bytes from the terminal; a terminal that hung up ends the program as SIGHUP would.
bool readTerminal(short events) {
    if (events & POLLIN) {
        char buffer[4096];
        ssize_t got = ::read(tty.fd, buffer, sizeof buffer);
        if (got > 0) {
            keysFeed(keyDecoder, std::string(buffer, static_cast<size_t>(got)));
            return true;
        }
        if (got < 0 && errno != EINTR && errno != EAGAIN) endBySignal(SIGHUP);
    }
    if (events & (POLLHUP | POLLERR | POLLNVAL)) endBySignal(SIGHUP);
    return false;
}

// Alt as ESC matters only once keys are read, so it goes out with the first wait for input: a
// copy that ends without reading a key (the usage text) leaves the terminal's setting alone,
// and no late answer to the question can reach the shell's input after the way out.
void sendInputModes() {
    if (tty.metaWanted) {
        if (!tty.metaAsked) tty.modeBytes += MetaAsk;
        tty.modeBytes += MetaOn;
        tty.metaAsked = tty.metaSet = true;
        tty.metaWanted = false;
        prepareLeaveBytes();
    }
    sendModes();
}

// One poll of the terminal and the signal pipe, for at most timeout milliseconds (NoTimeLimit:
// none) and never past the decision on a lone ESC. True when anything happened: bytes came,
// a signal was acted on, or keys or mouse reports were handed on.
bool pollOnce(int timeout) {
    sendInputModes();
    timeout = sooner(timeout, keysWaitLeft(keyDecoder));
    pollfd fds[2] = {{tty.fd, POLLIN, 0}, {tty.signalPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, timeout) < 0) fds[0].revents = fds[1].revents = 0;
    const bool signalled = (fds[1].revents & POLLIN) != 0;
    if (signalled) handleSignals();
    const bool gotBytes = readTerminal(fds[0].revents);
    const int64_t now = monotonicMs();
    const int64_t passed = std::min<int64_t>(now - tty.lastPollMs, INT32_MAX);
    if (!gotBytes) keysTimePassed(keyDecoder, static_cast<int32_t>(passed));
    tty.lastPollMs = now;
    const bool decoded = !keyDecoder.keys.empty() || !keyDecoder.reports.empty();
    handOnDecoded();
    const bool happened = signalled || gotBytes || decoded;
    if (happened) tty.emptyLooks = 0;
    return happened;
}

// The model on the terminal; true when that wrote anything (a change, a bell).
bool presentChanges() {
    std::string bytes = bellBytes();
    bytes += presentBytes(frontBuffer, screen, terminal.termRows, terminal.termColumns);
    const bool wrote = !bytes.empty();
    bytes.insert(0, tty.modeBytes);
    tty.modeBytes.clear();
    writeTerminal(bytes);
    return wrote;
}

// ---- Plain line output ------------------------------------------------------------------

// What the cursor controls become in a stream of lines: 10 and 13 end the line, 9 reaches
// the next tab stop, the bell and the cursor movements have no place in it.
enum class LineControl : uint8_t { Glyph, LineEnd, Tab, Drop };

LineControl lineControlOf(uint8_t code) {
    switch (code) {
    case 10:
    case 13: return LineControl::LineEnd;
    case 9: return LineControl::Tab;
    case 7:
    case 11:
    case 12:
    case 28:
    case 29:
    case 30:
    case 31: return LineControl::Drop;
    default: return LineControl::Glyph;
    }
}

void appendLineByte(std::string& out, uint8_t code) {
    switch (lineControlOf(code)) {
    case LineControl::LineEnd:
        out += '\n';
        tty.lineColumn = 1;
        return;
    case LineControl::Tab:
        do {
            out += ' ';
            ++tty.lineColumn;
        } while ((tty.lineColumn - 1) % TabStop != 0);
        return;
    case LineControl::Drop: return;
    case LineControl::Glyph:
        appendUtf8(out, cp437Unicode[code]);
        ++tty.lineColumn;
        return;
    }
}

}  // namespace

// ---- The contract -----------------------------------------------------------------------

void platformStart(int argc, char** argv) {
    keepArguments(argc, argv);
    if (!::isatty(STDOUT_FILENO) || !openTerminal()) {
        terminal.plainOutput = true;
        return;
    }
    if (!canAddressCursor(loadCapabilities())) {
        closeTerminal();
        terminal.plainOutput = true;
        return;
    }
    measureTerminal();
    if (!installSignals()) {
        terminalRestore();
        terminal.plainOutput = true;
        return;
    }
    waitForForeground();
    if (!enterRawMode()) {
        terminalRestore();
        terminal.plainOutput = true;
        return;
    }
    std::atexit(restoreAtExit);
    terminal.active = true;
    tty.bellsRung = screen.beepCount;
    tty.lastPollMs = monotonicMs();
    setMode(termCaps.keypadOn);  // the first presentation clears the terminal
    tty.metaWanted = true;
}

void terminalPresent() {
    if (terminal.active) presentChanges();
}

// Without a terminal nothing can arrive: a timed wait is plain sleep, and one without a limit
// would never end.
void terminalPoll(int waitMs) {
    if (!terminal.active) {
        if (waitMs > 0) ::poll(nullptr, 0, waitMs);
        return;
    }
    if (waitMs != 0) terminalPresent();
    pollOnce(waitMs < 0 ? NoTimeLimit : waitMs);
}

// Presenting first also tells whether the caller drew since the last look: then it is busy,
// and the count of empty looks starts again. Without a terminal only the clock can end a
// wait, so such a look sleeps until the wake time, and returns at once when there is none.
void terminalLook() {
    const bool sleep = tty.emptyLooks >= EmptyLooksBeforeSleep;
    if (!terminal.active) {
        const int sleepMs = sleep ? msUntilWake() : 0;
        if (sleepMs > 0) ::poll(nullptr, 0, sleepMs);
        countEmptyLook();
    } else if (presentChanges()) {
        tty.emptyLooks = 0;
        if (!pollOnce(0)) countEmptyLook();
    } else if (!pollOnce(sleep ? msUntilWake() : 0)) {
        countEmptyLook();
    }
    if (tty.wakeMs >= 0 && monotonicMs() >= tty.wakeMs) tty.wakeMs = -1;
}

void terminalWakeBy(int64_t ms) {
    tty.wakeMs = ms;
    tty.emptyLooks = 0;
}

void terminalWakeCleared() { tty.wakeMs = -1; }

void terminalLineOutput(const std::string& text, bool lineEnd) {
    if (!terminal.plainOutput) return;
    std::string out;
    for (char byte : text) appendLineByte(out, static_cast<uint8_t>(byte));
    if (lineEnd) appendLineByte(out, '\n');
    writeAll(STDOUT_FILENO, out);
}

bool terminalHasMouse() {
    const char* setting = std::getenv("ZELO_MOUSE");
    if (setting != nullptr && ::strcasecmp(setting, "off") == 0) return false;
    if (!terminal.active) return false;
    if (termCaps.mouseKey) return true;
    const char* name = std::getenv("TERM");
    if (name == nullptr) return false;
    std::string_view term = name;
    for (std::string_view prefix : mouseTerminals)
        if (term.starts_with(prefix)) return true;
    return term == "st";
}

bool terminalWantsMonochrome() {
    constexpr int32_t AnsiColours = 8;
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour != nullptr && noColour[0] != '\0') return true;
    return terminal.colours < AnsiColours;
}

void terminalMouseReporting(bool on) {
    if (!terminal.active) {
        mouse.reporting = false;
        return;
    }
    setMode(on ? MouseOn : MouseOff);
    mouse.reporting = on;
}

// Mouse reporting is switched off whether or not it was on: a terminal that does not know
// the modes ignores them. TCSAFLUSH drops what was typed ahead, so that neither keys nor
// late mouse reports reach the shell.
void terminalRestore() {
    if (tty.raw) leaveRawMode(TCSAFLUSH);
    if (tty.handlersInstalled) giveSignalsBack();
    mouse.reporting = false;
    terminal.active = false;
    tty.suspended = false;
}

// The program that runs meanwhile (the shell) starts on a fresh line below the whole screen, so
// its output scrolls the terminal instead of writing over the screen's last rows.
void terminalSuspend() {
    if (!terminal.active) return;
    terminalPresent();
    writeTerminal(regionBackBytes(terminal.termRows) + cursorBytes(terminal.termRows, 1) + "\r\n");
    tty.mouseBeforeShell = mouse.reporting;
    leaveRawMode(TCSADRAIN);
    tty.suspended = true;
    mouse.reporting = false;
    terminal.active = false;
}

// A shell that ended without handing the terminal back would leave ZELO in the background,
// stopped by its first terminal write; so it takes the terminal back first, with SIGTTOU
// ignored for that moment. A terminal that refuses raw mode again is gone, as on a hang-up.
void terminalResume() {
    if (!tty.suspended) return;
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGTTOU, &ignore, &saved);
    ::tcsetpgrp(tty.fd, ::getpgrp());
    bool raw = enterRawMode();
    ::sigaction(SIGTTOU, &saved, nullptr);
    tty.suspended = false;
    if (!raw) endBySignal(SIGHUP);
    presentAgain();
}

void terminalStopJob() {
    if (!terminal.active) return;
    if (tty.jobControl)
        stopForJobControl(true);
    else
        BEEP();
}

// The signals a user sends to end a program; any that ZELO took (none its invoker ignored) is
// handled as a crash while the document is read, and by the next look otherwise.
// The suspend key stays off: it would stop the writer of the pipe while ZELO waits for it.
void terminalReadingDocument(bool reading) {
    if (!terminal.active) return;
    termios modes{};
    if (reading && ::tcgetattr(tty.fd, &modes) == 0) {
        modes.c_lflag |= ISIG;
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        ::tcsetattr(tty.fd, TCSANOW, &modes);
    } else if (!reading) {
        enterRawMode();
    }
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        if (std::find(tty.piped.begin(), tty.piped.end(), number) == tty.piped.end()) continue;
        struct sigaction action {};
        action.sa_handler = reading ? onCrash : onSignal;
        action.sa_flags = reading ? SA_RESETHAND : SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
    }
}

bool bothEndsTerminal() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

bool inputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }

}  // namespace zelo
