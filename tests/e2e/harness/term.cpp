// The end-to-end harness: a child in a pseudo-terminal, its output fed into libvterm, the
// emulator's answers and mouse reports written back. See term.h for the API.
#include "term.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds are left after truncation, so a deadline less than 1 ms away already counts
// as reached. A past deadline gives 0, not a negative number, which poll() would take as "wait
// forever".
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

Clock::time_point after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// The text comes from errno, so this has to be called before another library call can overwrite
// it.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The sanitizers' options reach a sanitized child as the test run gave them. Its report would
// land in the pseudo-terminal, whose screen keeps only the last rows of it: in the sanitizer
// build it goes to a file of the child's own (PREFIX.PID), which the harness shows with the
// test's output once the child has ended.
struct SanitizerLog {
    const char* variable;
    // Start of the report's file name. addSanitizerOptions() puts it into log_path and
    // showSanitizerReports() builds the same name again to find the file.
    const char* prefix;
};
constexpr SanitizerLog sanitizerLogs[] = {{"ASAN_OPTIONS", "asan"}, {"UBSAN_OPTIONS", "ubsan"}};

// Puts the options into the child's environment map. In the sanitizer build the log path is joined
// on with a colon: "halt_on_error=1" becomes "halt_on_error=1:log_path=DIR/asan".
void addSanitizerOptions(std::map<std::string, std::string>& env) {
    for (const SanitizerLog& log : sanitizerLogs) {
        const char* given = std::getenv(log.variable);
        std::string options = given != nullptr ? given : "";
#ifdef E2E_SANITIZER_REPORTS
        ::mkdir(E2E_SANITIZER_REPORTS, 0755);  // the sanitizers write into it, they make none
        options += (options.empty() ? "" : ":") +
                   std::string("log_path=" E2E_SANITIZER_REPORTS "/") + log.prefix;
#endif
        // With nothing to pass on, the variable stays out of the environment instead of being set
        // to an empty string.
        if (!options.empty()) env[log.variable] = options;
    }
}

void showSanitizerReports(pid_t pid) {
#ifdef E2E_SANITIZER_REPORTS
    for (const SanitizerLog& log : sanitizerLogs) {
        std::string path =
            std::string(E2E_SANITIZER_REPORTS "/") + log.prefix + "." + std::to_string(pid);
        std::ifstream report(path);
        // No file is the normal case: the process had nothing to report under this prefix.
        if (!report) continue;
        std::string text((std::istreambuf_iterator<char>(report)),
                         std::istreambuf_iterator<char>());
        std::fprintf(stderr, "e2e harness: the sanitizer report of process %d:\n%s\n",
                     static_cast<int>(pid), text.c_str());
        report.close();
        std::remove(path.c_str());  // a later process of the same number is not mistaken for it
    }
#else
    (void)pid;
#endif
}

// Builds the child's environment from a fixed base, not from that of the test run, so results do
// not depend on who runs the tests. The changes come last and in order, so they win over the base
// and the sanitizer options: "NO_COLOR=" sets an empty value, while "TERM" without "=" removes the
// variable.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
    std::map<std::string, std::string> env = {{"TERM", "xterm-256color"},
                                              {"LANG", "C.UTF-8"},
                                              {"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                              {"HOME", "/tmp"},
                                              {"SHELL", "/bin/sh"}};
    addSanitizerOptions(env);
    for (const std::string& change : changes) {
        // Only the first "=" separates name and value; later ones belong to the value.
        size_t eq = change.find('=');
        if (eq == std::string::npos)
            env.erase(change);
        else
            env[change.substr(0, eq)] = change.substr(eq + 1);
    }
    std::vector<std::string> list;
    for (const auto& [name, value] : env) list.push_back(name + "=" + value);
    return list;
}

// Makes the null-terminated array that execve() expects. The pointers lead into the given strings,
// so the vector must stay alive and unchanged for as long as the array is used.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void startChild(int slave, const TermOptions& options, char** argv, char** envp) {
    // Starts a new session with the slave as its controlling terminal and as standard input,
    // output and error. The exit codes 125, 126 and 127 tell the three failures before the program
    // runs apart.
    if (login_tty(slave) != 0) _exit(125);
    // Ignored signals and the signal mask outlive exec, so both are reset; otherwise the program
    // would inherit whatever the test runner had set. The refusal for SIGKILL and SIGSTOP, which
    // cannot be changed, is ignored.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
        static const char msg[] = "e2e harness: cannot enter the working directory\r\n";
        (void)!write(STDERR_FILENO, msg, sizeof msg - 1);
        _exit(126);
    }
    // There is no search through PATH here: argv[0] has to be a path. The call returns only if it
    // failed.
    execve(argv[0], argv, envp);
    static const char msg[] = "e2e harness: cannot start the program\r\n";
    (void)!write(STDERR_FILENO, msg, sizeof msg - 1);
    _exit(127);
}

// Appends one code point as one to four bytes, the lead byte telling the length. U+2588 takes the
// three-byte branch and gives E2 96 88.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Gives the palette index, -1 for the terminal's default colour and -2 for a direct RGB colour.
// The default is tested first because libvterm keeps it as a flag beside the colour's kind, so a
// default colour could pass for an ordinary one.
int colourIndex(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -2;
}

// The conversion overwrites its argument, hence the copy taken by value. The result is packed as
// 0xRRGGBB: red 255, green 128, blue 0 give 0xFF8000.
unsigned rgbOf(VTermScreen* screen, VTermColor colour) {
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return unsigned{colour.rgb.red} << 16 | unsigned{colour.rgb.green} << 8 | colour.rgb.blue;
}

}  // namespace

// libvterm calls back into the Term that owns it: answers to the program's queries and mouse
// reports go to the program, terminal properties are kept for the tests.
struct EmulatorEvents {
    static void output(const char* bytes, size_t len, void* user) {
        Term& t = *static_cast<Term*>(user);
        // Counted before the write; mouseMove() and mouseButton() compare this count before and
        // after to learn whether a report was made.
        t.answered_ += len;
        t.writeToProgram(bytes, len);
    }
    static int termProp(VTermProp prop, VTermValue* value, void* user) {
        Term& t = *static_cast<Term*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) t.cursorVisible_ = value->boolean;
        if (prop == VTERM_PROP_ALTSCREEN) t.altScreen_ = value->boolean;
        // 0 means that the program asked for no mouse reports; mouseMove() and mouseButton() then
        // do nothing.
        if (prop == VTERM_PROP_MOUSE) t.mouseMode_ = value->number;
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<Term*>(user)->bells_;
        return 1;
    }
};

namespace {

// libvterm keeps the pointer to this table, not a copy, so it has to live as long as any Term.
// Events left null are not delivered.
const VTermScreenCallbacks screenEvents = {.damage = nullptr,
                                           .moverect = nullptr,
                                           .movecursor = nullptr,
                                           .settermprop = EmulatorEvents::termProp,
                                           .bell = EmulatorEvents::bell,
                                           .resize = nullptr,
                                           .sb_pushline = nullptr,
                                           .sb_popline = nullptr};

}  // namespace

// The order matters: the pty and its untouched modes come first, then the emulator, and the fork
// last, so that everything is ready for the program's first byte. The parent keeps its slave end
// open, which lets the terminal's modes be read, and its last output be fetched, after the program
// has ended.
Term::Term(const TermOptions& options) : rows_(options.rows), cols_(options.cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
    // Close-on-exec keeps these two descriptors out of the programs started later. The child still
    // has its terminal, since login_tty() duplicates the slave onto descriptors 0 to 2.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Non-blocking, because readAvailable() reads until nothing is left and writeToProgram() has
    // to notice a full pty instead of hanging in it.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (tcgetattr(slave_, &before_) != 0) fail("tcgetattr");

    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, EmulatorEvents::output, this);
    screen_ = vterm_obtain_screen(vt_);
    state_ = vterm_obtain_state(vt_);
    // libvterm keeps a separate buffer for the alternate screen only when asked to.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &screenEvents, this);
    vterm_screen_reset(screen_, 1);

    // The strings and pointer arrays are built before the fork, as allocating memory in the child
    // is not allowed there. With an emulator given, the command becomes emulator, program,
    // arguments, and the emulator is what gets executed.
    std::vector<std::string> argStrings = {options.program};
    if (!options.emulator.empty()) argStrings.insert(argStrings.begin(), options.emulator);
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envStrings = childEnvironment(options.env);
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(envStrings);
    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) startChild(slave_, options, argv.data(), envp.data());
}

Term::~Term() {
    // Only a child not yet collected is killed: after that its number may belong to another
    // process. SIGKILL cannot be caught, so the blocking waitpid() comes to an end.
    if (pid_ > 0 && !exit_.ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (vt_) vterm_free(vt_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

// While the pty takes no more input, what the program writes is read meanwhile: a program that
// is blocked writing reads no input. Inside the emulator (its answer to a query, a mouse
// report) it cannot be fed again, so there the wait is for room only.
void Term::writeToProgram(const char* bytes, size_t len) {
    // One deadline covers the whole text, not each piece. The pty may take only part of it, so the
    // loop moves on by what was accepted, and the time is looked at only when a write got nowhere.
    auto deadline = after(5000);
    while (len > 0) {
        ssize_t n = ::write(master_, bytes, len);
        if (n > 0) {
            bytes += n;
            len -= static_cast<size_t>(n);
            sent_ += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            fail("write to the pty");
        } else if (msLeft(deadline) == 0) {
            throw std::runtime_error("the program reads no input");
        } else if (insideEmulator_) {
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 10);
        } else {
            pumpOnce(10);
        }
    }
}

// Parsing may call EmulatorEvents::output() before it returns, for instance to answer a query. The
// flag tells writeToProgram() that it is being called from in here and must not feed the emulator
// a second time.
void Term::feedEmulator(const char* bytes, size_t len) {
    insideEmulator_ = true;
    vterm_input_write(vt_, bytes, len);
    insideEmulator_ = false;
}

void Term::send(std::string_view bytes) { writeToProgram(bytes.data(), bytes.size()); }

// libvterm reports buttons even with reporting off; a real terminal stays silent then.
bool Term::mouseMove(int row, int col) {
    if (mouseMode_ == 0) return false;
    size_t before = answered_;
    insideEmulator_ = true;
    // Rows and columns count from 1 in this class and from 0 in libvterm.
    vterm_mouse_move(vt_, row - 1, col - 1, VTERM_MOD_NONE);
    insideEmulator_ = false;
    // The report is written during the call, so a grown count means that this move was reported. A
    // program that asked for clicks only gets none, and the result is false.
    return answered_ > before;
}

// The button acts at the position libvterm remembers from the last mouseMove(), so the move has to
// come first.
bool Term::mouseButton(int button, bool pressed) {
    if (mouseMode_ == 0) return false;
    size_t before = answered_;
    insideEmulator_ = true;
    vterm_mouse_button(vt_, button, pressed, VTERM_MOD_NONE);
    insideEmulator_ = false;
    return answered_ > before;
}

// The result of the move is left aside, since a program may ask for buttons without motion. Only a
// press and a release that were both reported make a click.
bool Term::click(int row, int col, int button) {
    mouseMove(row, col);
    bool pressed = mouseButton(button, true);
    bool released = mouseButton(button, false);
    return pressed && released;
}

// Waits for the first bytes only, then takes all that are there. 0 means that nothing was read, be
// it a timeout or an interrupted poll().
int Term::pumpOnce(int waitMs) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return 0;
    return readAvailable();
}

// Every byte goes two ways: raw into output_, for checks on the sequences themselves, and into the
// emulator, for checks on the screen. A sequence or character cut by the end of the buffer does no
// harm, as libvterm keeps its parser state between calls.
int Term::readAvailable() {
    char buffer[65536];
    int total = 0;
    for (;;) {
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        output_.append(buffer, static_cast<size_t>(n));
        feedEmulator(buffer, static_cast<size_t>(n));
        total += static_cast<int>(n);
    }
    vterm_screen_flush_damage(screen_);
    return total;
}

// Takes what is still in the pty after the program's end; 20 ms without a byte count as the end.
void Term::drain() {
    while (pumpOnce(20) > 0) {}
}

// Collects the exit status without blocking. A status can be fetched only once, so it is kept in
// exit_ and later calls return at once. The sanitizer report is shown from here because its file
// is complete only when the process has ended.
void Term::reap() {
    if (exit_.ended || pid_ <= 0) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return;
    exit_.ended = true;
    if (WIFEXITED(status)) exit_.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exit_.signal = WTERMSIG(status);
    showSanitizerReports(pid_);
}

bool Term::running() {
    reap();
    return !exit_.ended;
}

// True once the output has paused for quietMs or the program has ended, false at the timeout. Each
// output restarts the pause: with quietMs 100 and output at 0, 60 and 110 ms, it returns at about
// 210 ms.
bool Term::settle(int quietMs, int timeoutMs) {
    auto deadline = after(timeoutMs);
    auto lastOutput = Clock::now();
    while (msLeft(deadline) > 0) {
        if (pumpOnce(20) > 0) {
            lastOutput = Clock::now();
            continue;
        }
        if (!running()) {
            drain();
            return true;
        }
        if (Clock::now() - lastOutput >= std::chrono::milliseconds(quietMs)) return true;
    }
    return false;
}

// The condition is tested before any waiting, so one that already holds succeeds even with a
// timeout of 0. If the program has ended, the rest of its output is read and the condition gets
// one last test instead of waiting for the timeout.
bool Term::waitFor(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = after(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (msLeft(deadline) == 0) return false;
        if (pumpOnce(20) == 0 && !running()) {
            drain();
            return done();
        }
    }
}

// The text has to stand within one row; a text that wraps onto the next row is not found.
bool Term::waitFor(std::string_view text, int timeoutMs) {
    auto shown = [&] {
        for (int r = 1; r <= rows_; ++r)
            if (row(r).find(text) != std::string::npos) return true;
        return false;
    };
    return waitFor(shown, timeoutMs);
}

namespace {

// The bytes a process has read through read() and its relatives, or -1.
long long bytesReadBy(pid_t pid) {
    // The file holds pairs such as "rchar: 1000". It cannot be read once the process is gone,
    // which gives -1.
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return -1;
}

// Whether the process sleeps in poll() or ppoll(); "running" or another call is no.
bool sleepsInPoll(pid_t pid) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(call >> number)) return false;
#ifdef SYS_poll
    // Some architectures, such as 64-bit ARM, have no poll call of their own and offer ppoll only.
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
}

}  // namespace

// Take the mark before sending: waitInputTaken() measures from here both what was sent and what
// the program read.
InputMark Term::inputMark() const {
    long long read = bytesReadBy(pid_);
    if (read < 0 && ::kill(pid_, 0) == 0)
        fail("reading /proc/" + std::to_string(pid_) + "/io of the running program");
    return InputMark{read, sent_};
}

// The bytes written go to the program through a buffer of the system first, where neither
// side sees them: only the count of what the program read tells that they have arrived. What
// the program wrote before it went back to poll() may sit in such a buffer too; a read takes
// it out, where a poll() may not see it yet.
bool Term::waitInputTaken(const InputMark& mark, int timeoutMs) {
    auto taken = [&] {
        int waiting = 0;
        // Bytes still queued on the terminal's input side mean that the program has not taken
        // everything.
        if (::ioctl(slave_, FIONREAD, &waiting) != 0 || waiting != 0) return false;
        long long read = bytesReadBy(pid_);
        if (read < 0 || mark.programRead < 0) return false;
        // With a mark of 1000 bytes read and 20 sent, sending 3 more requires a count of at least
        // 1003. The count includes reads from files too, so it can run ahead of the input; that is
        // why the empty queue and the sleep in poll() are asked for as well.
        if (read - mark.programRead < static_cast<long long>(sent_ - mark.sent)) return false;
        return sleepsInPoll(pid_);
    };
    if (!waitFor(taken, timeoutMs)) return false;
    readAvailable();
    return true;
}

// Output is read while waiting, since a program blocked on a full pty could not end. On a timeout
// the program is left running and the status says so, so the caller may send more and wait again.
ExitStatus Term::waitExit(int timeoutMs) {
    auto deadline = after(timeoutMs);
    while (running() && msLeft(deadline) > 0) pumpOnce(20);
    if (exit_.ended) drain();
    return exit_;
}

CellInfo Term::cell(int row, int col) const {
    CellInfo info;
    // A position outside the screen gives an untouched CellInfo instead of asking libvterm for it.
    if (row < 1 || row > rows_ || col < 1 || col > cols_) return info;
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    // A cell never written to reads as a blank, so the text after it keeps its place in the row.
    if (c.chars[0] == 0) info.text = " ";
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
        if (c.chars[i] == static_cast<uint32_t>(-1)) break;  // right half of a wide character
        appendUtf8(info.text, c.chars[i]);
    }
    info.fg = colourIndex(c.fg, true);
    info.bg = colourIndex(c.bg, false);
    info.fgRgb = rgbOf(screen_, c.fg);
    info.bgRgb = rgbOf(screen_, c.bg);
    info.blink = c.attrs.blink;
    info.bold = c.attrs.bold;
    info.reverse = c.attrs.reverse;
    return info;
}

// Joins the cells of one row. A cell can take several bytes or, as the right half of a wide
// character, none, so an offset in this string is not a column number.
std::string Term::row(int row) const {
    std::string text;
    for (int col = 1; col <= cols_; ++col) text += cell(row, col).text;
    return text;
}

std::string Term::screenText() const {
    std::string text;
    for (int r = 1; r <= rows_; ++r) {
        std::string line = row(r);
        // In an all-blank row the search gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        char label[16];
        std::snprintf(label, sizeof label, "%2d|", r);
        text += label + line + "\n";
    }
    return text;
}

void Term::cursor(int& row, int& col) const {
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    row = pos.row + 1;
    col = pos.col + 1;
}

// The colours and attributes the next character would get, read from the emulator's state and not
// from a cell. The RGB fields are not filled in.
CellInfo Term::pen() const {
    CellInfo info;
    VTermValue value{};
    vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &value);
    info.fg = colourIndex(value.color, true);
    vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &value);
    info.bg = colourIndex(value.color, false);
    vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &value);
    info.blink = value.boolean;
    vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &value);
    info.bold = value.boolean;
    vterm_state_get_penattr(state_, VTERM_ATTR_REVERSE, &value);
    info.reverse = value.boolean;
    return info;
}

// The emulator changes size before the terminal does: TIOCSWINSZ sends SIGWINCH to the program,
// whose redraw must find the new size in place.
void Term::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
}

void Term::wipe() {
    // DECSC, SGR 0, DECALN (fill with "E"), DECRC: every cell changes, the program's pen and
    // cursor stay as it set them.
    static const char fill[] =
        "\x1b"
        "7"
        "\x1b[0m"
        "\x1b#8"
        "\x1b"
        "8";
    // Fed to the emulator alone: the program does not notice, and output_ holds only what the
    // program wrote.
    feedEmulator(fill, sizeof fill - 1);
    vterm_screen_flush_damage(screen_);
}

void Term::signal(int sig) {
    // running() collects an ended child first, so no signal goes to a process number that has been
    // given up.
    if (running()) kill(pid_, sig);
}

termios Term::termiosNow() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
}

double Term::cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold blanks or a ")", so counting
    // fields starts after the last one. From "42 (a b) S 1" the stream begins at "S", which is
    // field 3.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {  // fields 14 and 15: utime, stime
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    // The times are in clock ticks: 150 and 50 at 100 ticks per second make 2.0 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A signal is asked for before the code, because a killed process has no exit code of its own.
std::string ExitStatus::describe() const {
    if (!ended) return "still running";
    if (signal != 0) return "signal " + std::to_string(signal);
    return "exit " + std::to_string(code);
}

namespace key {

// The sequences xterm sends: F1 to F4 have a form of their own, and the numbers of the others skip
// 16 and 22.
std::string F(int n) {
    static const char* const keys[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",
                                       "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
                                       "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
    if (n < 1 || n > 12) throw std::invalid_argument("no function key F" + std::to_string(n));
    return keys[n - 1];
}

std::string alt(char c) { return std::string("\x1b") + c; }

// Keeping the low five bits makes the control code: "c" (0x63) and "C" (0x43) both give 0x03.
std::string ctrl(char c) { return std::string(1, static_cast<char>(c & 0x1F)); }

}  // namespace key

// The protocol puts the column before the row, the reverse of the parameters here. A press of
// button 0 at row 5, column 10 is ESC [ < 0;10;5 M; the release ends in "m".
std::string sgrMouse(int button, int row, int col, bool press) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" +
           std::to_string(row) + (press ? "M" : "m");
}

// Makes raw output readable in a failed comparison: ESC [ 0 m CR becomes \e[0m\x0d. The bytes are
// taken as unsigned, so those of UTF-8 print as two digits, not as sign-extended numbers.
std::string visible(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            out += "\\e";
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// An empty result means that all four flag words and all control characters agree. Line speeds are
// not compared.
std::string termiosDifference(const termios& expected, const termios& actual) {
    std::ostringstream out;
    auto flag = [&](const char* name, tcflag_t e, tcflag_t a) {
        if (e != a)
            out << name << " expected 0x" << std::hex << e << " got 0x" << a << std::dec << "; ";
    };
    flag("c_iflag", expected.c_iflag, actual.c_iflag);
    flag("c_oflag", expected.c_oflag, actual.c_oflag);
    flag("c_cflag", expected.c_cflag, actual.c_cflag);
    flag("c_lflag", expected.c_lflag, actual.c_lflag);
    for (int i = 0; i < NCCS; ++i)
        if (expected.c_cc[i] != actual.c_cc[i])
            out << "c_cc[" << i << "] expected " << int(expected.c_cc[i]) << " got "
                << int(actual.c_cc[i]) << "; ";
    return out.str();
}

std::string decModesLeftChanged(std::string_view output) {
    // Power-on state: DECAWM (7) and DECTCEM (25) set, every other mode reset. Cursor
    // blinking (12) differs between terminals and is not judged.
    std::map<int, bool> state;
    size_t at = 0;
    while ((at = output.find("\x1b[?", at)) != std::string_view::npos) {
        size_t end = at + 3;
        while (end < output.size() &&
               (isdigit(static_cast<unsigned char>(output[end])) || output[end] == ';'))
            ++end;
        // Only set ("h") and reset ("l") count. Other private sequences, and one cut off by the
        // end of the output, are passed over.
        if (end < output.size() && (output[end] == 'h' || output[end] == 'l')) {
            std::string params(output.substr(at + 3, end - at - 3));
            std::istringstream list(params);
            // One sequence may carry several modes, as in ?1000;1006h. An empty parameter is
            // skipped because std::stoi would throw on it, and a later sequence overwrites an
            // earlier one, so the last state of each mode remains.
            for (std::string mode; std::getline(list, mode, ';');)
                if (!mode.empty()) state[std::stoi(mode)] = output[end] == 'h';
        }
        at = end;
    }
    std::string changed;
    // Only modes the program touched are in the map. After ?1049h, ?25l and ?1049l the result is
    // "?25l": the alternate screen was left, the cursor is still hidden.
    for (const auto& [mode, on] : state) {
        bool powerOn = mode == 7 || mode == 25;
        if (mode != 12 && on != powerOn)
            changed += (changed.empty() ? "?" : " ?") + std::to_string(mode) + (on ? "h" : "l");
    }
    return changed;
}

std::string scrollRegionLeftSet(std::string_view output, int rows) {
    std::string last;
    for (size_t at = output.find("\x1b["); at != std::string_view::npos;
         at = output.find("\x1b[", at + 2)) {
        // A private sequence such as ESC [ ? 7 r does not count: its "?" ends the search for
        // parameters, so the final byte is not "r".
        size_t end = output.find_first_not_of("0123456789;", at + 2);
        if (end != std::string_view::npos && output[end] == 'r')
            last = std::string(output.substr(at + 2, end - at - 2));
    }
    int top = 1, bottom = rows;
    // Missing or zero parameters mean the full screen. On 25 rows "2;24" is returned as it is, "5"
    // gives "5;25", and a bare ESC [ r leaves nothing to scan, so top stays 1, bottom stays 25 and
    // the result is empty.
    if (std::sscanf(last.c_str(), "%d;%d", &top, &bottom) < 1) top = 1;
    if (top == 0) top = 1;
    if (bottom == 0) bottom = rows;
    return top == 1 && bottom == rows ? "" : std::to_string(top) + ";" + std::to_string(bottom);
}

}  // namespace e2e
