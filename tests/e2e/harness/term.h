// The end-to-end harness: runs one program in a pseudo-terminal whose output feeds a real
// terminal emulator (libvterm), sends it what a terminal sends, and reads back the cells, the
// bytes the program wrote and the terminal modes it left behind.
//
//   e2e::Term t({.program = "build/zelo", .args = {"/mono"}, .rows = 25, .cols = 80});
//   t.settle();                       // output read until the program has gone quiet
//   t.send(e2e::key::pgDn);           // bytes exactly as a terminal sends them
//   ASSERT_TRUE(t.waitFor("Line 21")) << t.screenText();
//   EXPECT_EQ(t.cell(2, 1).fg, 7);    // rows and columns count from 1
//   t.send("q");
//   EXPECT_EQ(t.waitExit().code, 0);
//
// The child gets a clean environment (TERM=xterm-256color, LANG=C.UTF-8, PATH, HOME=/tmp,
// SHELL=/bin/sh, the sanitizers' options of the test run) plus TermOptions::env, and the pty
// as its controlling terminal, so it can open /dev/tty. In the sanitizer build a child's
// sanitizer report goes to a file, shown on standard error when the child has ended. Colours
// come back as the palette index the program chose (0-255), -1 for the terminal's default
// colour and -2 for a direct RGB colour, and as the RGB they show. Every wait has a timeout,
// and the destructor kills a child that is still running.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Tests name only the TermOptions members they change, leaving the rest to their defaults;
// GCC 12 warns about every designated initializer that does so.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace e2e {

struct TermOptions {
    std::string program;            // path of the executable (no PATH search)
    std::vector<std::string> args;  // argv[1..]; argv[0] is the program path
    std::vector<std::string> env;   // "NAME=VALUE" sets or replaces; "NAME" alone removes
    int rows = 25;
    int cols = 80;
    std::string cwd;  // working directory of the child; empty: the test's own
    // A user-mode emulator (its path) that runs the program, a copy of another machine's
    // target; empty: the program runs itself. The emulator is the child process, and reads
    // and waits in poll() for the program, so the input waits see the program through it.
    std::string emulator;
};

struct CellInfo {
    std::string text;  // UTF-8; " " for an erased cell, "" right of a wide one
    int fg = -1;       // palette index 0-255, -1 default colour, -2 direct RGB
    int bg = -1;
    unsigned fgRgb = 0;  // 0xRRGGBB the emulator shows for fg and bg, whichever
    unsigned bgRgb = 0;  // way they were chosen (its xterm palette for an index)
    bool blink = false;
    bool bold = false;
    bool reverse = false;
};

// What the program has read of its input at one moment (Term::inputMark).
struct InputMark {
    long long programRead = 0;  // bytes the program has read through the system, files too
    size_t sent = 0;            // bytes written to it
};

struct ExitStatus {
    bool ended = false;            // false: still running when the wait timed out
    int code = -1;                 // exit code when it exited
    int signal = 0;                // the signal that killed it, 0 when it exited
    std::string describe() const;  // "exit 0", "signal 15", "still running"
};

class Term {
public:
    explicit Term(const TermOptions& options);
    ~Term();
    Term(const Term&) = delete;
    Term& operator=(const Term&) = delete;

    // Input. send() writes raw bytes to the program (reading its output meanwhile, so neither
    // side can block the other). The mouse routines go through the emulator: like a real
    // terminal it reports only when the program has switched reporting on, in the encoding the
    // program chose; they return whether anything was sent.
    void send(std::string_view bytes);
    bool click(int row, int col, int button = 1);  // move there, press, release
    bool mouseMove(int row, int col);
    bool mouseButton(int button, bool pressed);  // 1 left, 2 middle, 3 right

    // Output. settle() reads until nothing has come for quietMs (true) or the program ended;
    // false when output was still flowing at the timeout. waitFor() reads until the predicate
    // holds (checked after every chunk of output) or a row of the screen shows the text.
    bool settle(int quietMs = 150, int timeoutMs = 5000);
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);
    bool waitFor(std::string_view text, int timeoutMs = 5000);

    // A step that must change nothing on the screen leaves no screen to wait for. Taken when
    // the program has read what it was sent, the mark lets waitInputTaken() read output until
    // the program has read every byte sent since and sleeps in poll() for more: it has acted
    // on them. The system says so: the bytes the program read (/proc/PID/io), none waiting in
    // the pseudo-terminal, the call the program sleeps in (/proc/PID/syscall). A lone ESC at
    // the end is still waiting then for the decision whether more comes.
    InputMark inputMark() const;
    bool waitInputTaken(const InputMark& mark, int timeoutMs = 5000);

    // The emulator's screen, 1-based.
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    CellInfo cell(int row, int col) const;
    std::string row(int row) const;  // the row's text, trailing blanks kept
    std::string screenText() const;  // every row, trimmed, numbered: for messages
    void cursor(int& row, int& col) const;
    CellInfo pen() const;  // how the next character would be drawn
    bool cursorVisible() const { return cursorVisible_; }
    bool altScreen() const { return altScreen_; }
    int mouseMode() const { return mouseMode_; }  // 0 off, 1 click, 2 drag, 3 any motion
    int bellCount() const { return bells_; }

    // The terminal around the program.
    void resize(int rows, int cols);  // TIOCSWINSZ (the child gets SIGWINCH)
    void wipe();                      // blanks the emulator behind the program's back
    void signal(int sig);
    ExitStatus waitExit(int timeoutMs = 5000);  // reads output until the child has ended
    bool running();
    pid_t pid() const { return pid_; }
    double cpuSeconds() const;  // user + system time of the running child

    // Every byte the program wrote, for output economy: mark(), act, settle(), outputSince().
    size_t mark() const { return output_.size(); }
    std::string outputSince(size_t mark) const { return output_.substr(mark); }
    const std::string& output() const { return output_; }

    // The pty's modes before the program started and now (after it ended: as it left them).
    const termios& termiosBefore() const { return before_; }
    termios termiosNow() const;

private:
    int pumpOnce(int waitMs);  // bytes read, 0 when nothing came within waitMs
    int readAvailable();       // what the program wrote so far, without a wait
    void drain();
    void reap();
    void writeToProgram(const char* bytes, size_t len);
    void feedEmulator(const char* bytes, size_t len);
    friend struct EmulatorEvents;  // libvterm's callbacks, in term.cpp

    int master_ = -1;
    int slave_ = -1;  // kept open so the pty, and its modes, outlive the child
    pid_t pid_ = -1;
    ExitStatus exit_;
    termios before_{};
    int rows_, cols_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermState* state_ = nullptr;
    std::string output_;
    size_t answered_ = 0;          // bytes the emulator sent to the program
    size_t sent_ = 0;              // bytes written to the program, the emulator's included
    bool insideEmulator_ = false;  // in a libvterm call, whose callbacks may write to the program
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    int mouseMode_ = 0;
    int bells_ = 0;
};

// What an xterm sends for the common keys (normal cursor mode, no modifiers unless named).
namespace key {
constexpr std::string_view up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D";
constexpr std::string_view home = "\x1b[H", end = "\x1b[F";
constexpr std::string_view pgUp = "\x1b[5~", pgDn = "\x1b[6~", ins = "\x1b[2~", del = "\x1b[3~";
constexpr std::string_view ctrlLeft = "\x1b[1;5D", ctrlRight = "\x1b[1;5C";
constexpr std::string_view ctrlPgUp = "\x1b[5;5~", ctrlPgDn = "\x1b[6;5~";
constexpr std::string_view shiftTab = "\x1b[Z", enter = "\r", esc = "\x1b", tab = "\t";
constexpr std::string_view backspace = "\x7f";
std::string F(int n);      // F1..F12
std::string alt(char c);   // ESC and the character
std::string ctrl(char c);  // 'a' -> 1
}  // namespace key

// An xterm SGR mouse report (mode 1006) at a 1-based cell: button 0 left, 1 middle, 2 right,
// 35 motion with no button.
std::string sgrMouse(int button, int row, int col, bool press);

// Bytes with controls made readable: ESC as "\e", other controls and bytes >= 0x7f as "\xNN".
std::string visible(std::string_view bytes);

// "" when the modes that matter (input, output, control and local flags, the control
// characters) agree; otherwise which differ, with both values.
std::string termiosDifference(const termios& expected, const termios& actual);

// The DEC private modes (CSI ? n h / l) that the output leaves different from a terminal's
// power-on state, as "?1003h ?25l": "" when everything the program switched it switched back.
std::string decModesLeftChanged(std::string_view output);

// The scrolling region (DECSTBM) the output left set on a terminal of `rows` rows, as
// "top;bottom"; empty when the last one set is the whole terminal, or none was set.
std::string scrollRegionLeftSet(std::string_view output, int rows);

}  // namespace e2e
