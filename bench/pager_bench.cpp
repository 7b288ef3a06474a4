// The benchmark against the reference pagers: a bound ZELO copy, less (as `less -S`, `less` and
// `less -n`) and most view the same generated documents in the end-to-end harness's
// pseudo-terminal at 80x25, in rounds that take the viewers in turn. It counts the bytes each one
// writes for the same steps, its wake-ups and CPU while idle, its time to the first screen and
// for a search, and its peak RSS; under callgrind it can also count the instructions.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "term.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
namespace key = e2e::key;

// ---------------------------------------------------------------------------------------------
// Settings

constexpr int DocumentLines = 16000;  // the most a copy can hold
constexpr int PageDowns = 5;          // PgDn by PgDn from the top
constexpr int IdleSeconds = 10;
constexpr int QuietMs = 250;  // no output this long: the screen has settled
constexpr int TimeoutMs = 20000;
const std::string LastWord = "Zephyrquill";  // on the last line of each document only
const std::string HitWord = "Marrowbine";    // on two lines: a search finds one, F3 the next
constexpr int FirstHit = 6001, NextHit = 11001;
const std::vector<int> LongLines = {3, 4005, 4805, 9000, 15990};  // on the screens measured

struct Settings {
    std::string tunezelo = ZELO_BINARY_DIR "/tunezelo";
    std::string zelo = ZELO_BINARY_DIR "/zelo";
    std::string less = "/usr/bin/less";
    std::string most = "/usr/bin/most";
    std::string valgrind = "/usr/bin/valgrind";
    std::string callgrindControl = "/usr/bin/callgrind_control";
    int runs = 5;
    bool instructions = false;
    bool keep = false;
    bool goalsOnly = false;
};

// ---------------------------------------------------------------------------------------------
// Child programs outside the pseudo-terminal (binding, versions, callgrind control)

struct Ran {
    int code = -1;
    std::string output;  // standard output and error together
};

// Runs argv without a shell, standard input on /dev/null, and collects what it prints.
Ran runProgram(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    Ran ran;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        ran.output.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    if (failed != 0) {
        ran.output = "cannot start " + argv[0];
        return ran;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// ---------------------------------------------------------------------------------------------
// The documents

// Every line starts with its number in five digits, so a screen row tells which line it shows.
std::string linePrefix(int line) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%05d ", line);
    return prefix;
}

// Plain prose-like words from a fixed generator: the same documents on every run.
struct Words {
    unsigned seed;
    unsigned next() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; }
    void fill(std::string& text, size_t width) {
        static const char* const words[] = {
            "the",   "reader", "moves",   "through", "a",      "long",  "document", "of",
            "plain", "text",   "and",     "every",   "screen", "shows", "lines",    "cut",
            "at",    "eighty", "columns", "while",   "status", "bar",   "keeps",    "count",
            "page",  "after",  "page",    "until",   "end"};
        while (text.size() < width) text += std::string(words[next() % std::size(words)]) + " ";
        text.resize(width);
    }
};

// The benchmark document: 30 to 77 characters a line, five long lines of 1200 to 2000, the
// search hits at the start of their lines (no viewer needs to scroll sideways to show them).
std::string benchLine(int line, Words& words) {
    bool isLong = std::find(LongLines.begin(), LongLines.end(), line) != LongLines.end();
    size_t width = isLong ? 1200 + words.next() % 800 : 30 + words.next() % 48;
    std::string text = linePrefix(line);
    if (line == DocumentLines) return text + "the closing line holds the " + LastWord;
    words.fill(text, width);
    if (line == FirstHit || line == NextHit) {
        text.insert(6, HitWord + " ");
        text.resize(width);
    }
    return text;
}

// The large document: 250 to 1000 bytes a line, about 10 MB.
std::string largeLine(int line, Words& words) {
    size_t width = 250 + words.next() % 751;
    std::string text = linePrefix(line);
    if (line == DocumentLines) text += "the closing line holds the " + LastWord + " ";
    words.fill(text, width);
    return text;
}

void writeDocument(const fs::path& path, std::string (*lineOf)(int, Words&)) {
    std::ofstream out(path, std::ios::binary);
    Words words{1993};
    for (int line = 1; line <= DocumentLines; ++line) out << lineOf(line, words) << '\n';
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// One document as each kind of viewer opens it: the text file, and the copy it is bound into.
struct Document {
    fs::path text;
    std::string copy;
};

Document makeDocument(const Settings& settings, const fs::path& dir, const std::string& name,
                      std::string (*lineOf)(int, Words&)) {
    Document doc{dir / (name + ".txt"), (dir / name).string()};
    writeDocument(doc.text, lineOf);
    Ran bound = runProgram({settings.tunezelo, "bind", doc.text.string(), "-o", doc.copy, "--title",
                            "Benchmark document", "--date", "07/15/93 10:00"});
    if (bound.code != 0) throw std::runtime_error("binding failed: " + bound.output);
    return doc;
}

// ---------------------------------------------------------------------------------------------
// Keys as an xterm sends them. With DECCKM set (CSI ? 1 h) the cursor keys, Home and End come
// as SS3 forms (ESC O B), otherwise as CSI forms (ESC [ B); the viewer chooses by what it wrote.

struct Key {
    std::string normal, application;
};

Key plainKey(std::string_view bytes) { return {std::string(bytes), std::string(bytes)}; }

const Key Down{"\x1b[B", "\x1bOB"}, Up{"\x1b[A", "\x1bOA"};
const Key HomeKey{"\x1b[H", "\x1bOH"}, EndKey{"\x1b[F", "\x1bOF"};

// DECCKM as the output has left it: DECSET / DECRST 1, each possibly among other modes;
// RIS (ESC c) and DECSTR (CSI ! p) reset it.
bool cursorKeysApplication(std::string_view out) {
    bool application = false;
    for (size_t i = out.find('\x1b'); i != std::string_view::npos; i = out.find('\x1b', i + 1)) {
        std::string_view rest = out.substr(i);
        if (rest.starts_with("\033c") || rest.starts_with("\x1b[!p")) application = false;
        if (!rest.starts_with("\x1b[?")) continue;
        size_t end = rest.find_first_not_of("0123456789;", 3);
        if (end == std::string_view::npos || (rest[end] != 'h' && rest[end] != 'l')) continue;
        std::string params = ";" + std::string(rest.substr(3, end - 3)) + ";";
        if (params.find(";1;") != std::string::npos) application = rest[end] == 'h';
    }
    return application;
}

// ---------------------------------------------------------------------------------------------
// The viewers, as the benchmark drives them

struct Viewer {
    std::string name;               // the column heading
    std::string program;            // empty: the bound copy of the document
    std::vector<std::string> args;  // before the document's name
    std::vector<std::string> env;
    int firstTextRow = 1;  // the screen row that shows the top line
    int textRows = 24;     // document rows on the screen
    bool chops = true;     // long lines cut at the right edge: one row, one line
    bool paging = true;    // runs the Down, Up, PgDn and idle steps, and counts bytes
    Key toTop, toEnd, nextHit, quit;
};

// The copy is told to skip ZELO.INI so that no file around it changes what is measured.
Viewer zeloViewer() {
    return {.name = "ZELO",
            .program = "",
            .args = {"/-I"},
            .env = {},
            .firstTextRow = 2,
            .textRows = 23,
            .chops = true,
            .paging = true,
            .toTop = HomeKey,
            .toEnd = EndKey,
            .nextHit = plainKey(key::F(3)),
            .quit = plainKey(key::esc)};
}

// less keeps no search history. Only with -S does it cut long lines as ZELO does and page
// through the same lines; wrapped, the screens hold other text, so the other two ways it runs
// only the steps whose screens do not depend on that.
Viewer lessViewer(const std::string& less, const std::vector<std::string>& options) {
    bool chops = std::find(options.begin(), options.end(), "-S") != options.end();
    std::string name = "less";
    for (const std::string& option : options) name += " " + option;
    return {.name = name,
            .program = less,
            .args = options,
            .env = {"LESSHISTFILE=-"},
            .firstTextRow = 1,
            .textRows = 24,
            .chops = chops,
            .paging = chops,
            .toTop = plainKey("g"),
            .toEnd = plainKey("G"),
            .nextHit = plainKey("n"),
            .quit = plainKey("q")};
}

// most cuts long lines by default; its status line is row 24, its message line row 25.
Viewer mostViewer(const std::string& most) {
    return {.name = "most",
            .program = most,
            .args = {},
            .env = {},
            .firstTextRow = 1,
            .textRows = 23,
            .chops = true,
            .paging = true,
            .toTop = plainKey("T"),
            .toEnd = plainKey("B"),
            .nextHit = plainKey("n"),
            .quit = plainKey("q")};
}

// Every viewer gets the same terminal (80x25, TERM=xterm-256color, LANG=C.UTF-8 from the
// harness) and runs in the work folder, which is also its HOME and holds no settings file of
// any of them.
e2e::TermOptions optionsFor(const Viewer& v, const Document& doc, const fs::path& dir) {
    e2e::TermOptions options{.program = v.program.empty() ? doc.copy : v.program,
                             .args = v.args,
                             .env = v.env,
                             .cwd = dir.string()};
    // The name as given is what less and most show in their prompts: the same short one for both.
    if (!v.program.empty()) options.args.push_back(doc.text.filename().string());
    options.env.push_back("HOME=" + dir.string());
    return options;
}

// ---------------------------------------------------------------------------------------------
// Figures

// The figures the table shows; each holds one value a round.
enum Metric {
    DownBytes,
    UpBytes,
    FirstBytes,
    PageBytes,
    PageLines,
    EndBytes,
    NextHitBytes,
    IdleWakeups,
    IdleCpuMs,
    LargeSearchMs,
    FirstMs,
    PeakRssKiB,
    EndMs,
    LargePeakRssKiB,
    MetricCount
};

// The steps whose instructions callgrind counts.
enum Counted {
    CountFirst,
    CountDown,
    CountUp,
    CountPage,
    CountEnd,
    CountNextHit,
    CountLargeSearch,
    CountIdle,
    CountedCount
};

struct Figures {
    std::array<std::vector<double>, MetricCount> values;
    std::array<std::vector<double>, CountedCount> instructions;  // millions
};

// ---------------------------------------------------------------------------------------------
// Callgrind: the viewer runs under valgrind; its counters are zeroed before a step and dumped
// after it, and the dump's summary is the step's instruction count.

struct Callgrind {
    bool on = false;
    std::string valgrind, control, outFile;
    int dumps = 0;
};

e2e::TermOptions underCallgrind(const e2e::TermOptions& options, const Callgrind& cg,
                                const fs::path& dir) {
    e2e::TermOptions wrapped = options;
    wrapped.program = cg.valgrind;
    wrapped.args = {"--tool=callgrind",
                    "-q",
                    "--log-file=" + (dir / "valgrind.log").string(),
                    "--callgrind-out-file=" + cg.outFile,
                    "--dump-instr=no",
                    options.program};
    wrapped.args.insert(wrapped.args.end(), options.args.begin(), options.args.end());
    return wrapped;
}

void callgrindZero(const Callgrind& cg, pid_t pid) {
    if (cg.on) runProgram({cg.control, "-z", std::to_string(pid)});
}

double callgrindDump(Callgrind& cg, pid_t pid) {
    if (!cg.on) return 0;
    Ran ran = runProgram({cg.control, "-d", std::to_string(pid)});
    std::string file = cg.outFile + "." + std::to_string(++cg.dumps);
    for (int wait = 0; wait < 100 && !fs::exists(file); ++wait) usleep(20000);
    std::ifstream dump(file);
    for (std::string line; std::getline(dump, line);)
        if (line.rfind("summary: ", 0) == 0) return std::stod(line.substr(9)) / 1e6;
    throw std::runtime_error("no callgrind dump " + file + ": " + firstLine(ran.output));
}

// ---------------------------------------------------------------------------------------------
// One viewer in the pseudo-terminal

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Session {
    const Viewer& viewer;
    Callgrind& cg;
    std::optional<fs::path> captures;  // where each step's output goes, when kept
    int timeoutMs;
    Clock::time_point started;  // just before the fork and exec
    e2e::Term t;
    bool record = true;  // false in the warm-up round

    Session(const Viewer& v, const e2e::TermOptions& options, Callgrind& callgrind,
            std::optional<fs::path> captureDir, int timeout)
        : viewer(v),
          cg(callgrind),
          captures(std::move(captureDir)),
          timeoutMs(timeout),
          started(Clock::now()),
          t(options) {}
};

// The line a screen row shows, from the number it starts with; 0 for any other row.
int lineOnRow(const Session& s, int row) {
    std::string text = s.t.row(row);
    if (text.size() < 6 || text[5] != ' ') return 0;
    int line = 0;
    for (int k = 0; k < 5; ++k) {
        if (text[k] < '0' || text[k] > '9') return 0;
        line = line * 10 + (text[k] - '0');
    }
    return line;
}

int topLine(const Session& s) { return lineOnRow(s, s.viewer.firstTextRow); }

// The screen shows the lines from `top` on: its top text row, and for a viewer that cuts long
// lines also its last, so that a page check also shows that no line was skipped.
bool screenFrom(const Session& s, int top) {
    const Viewer& v = s.viewer;
    if (topLine(s) != top) return false;
    return !v.chops || lineOnRow(s, v.firstTextRow + v.textRows - 1) == top + v.textRows - 1;
}

bool someTextRowShows(const Session& s, int line) {
    for (int row = s.viewer.firstTextRow; row < s.viewer.firstTextRow + s.viewer.textRows; ++row)
        if (lineOnRow(s, row) == line) return true;
    return false;
}

bool someRowHolds(const Session& s, const std::string& text) {
    for (int row = 1; row <= s.t.rows(); ++row)
        if (s.t.row(row).find(text) != std::string::npos) return true;
    return false;
}

std::string bytesOf(const Session& s, const Key& k) {
    return cursorKeysApplication(s.t.output()) ? k.application : k.normal;
}

// Reads output until the screen shows what `shown` asks for and nothing has come for QuietMs;
// the time of the last byte that came. The quiet spell makes sure that every byte of the step
// is counted in it, whatever a viewer writes after the screen is complete (a status line, a
// prompt); it is not part of any time.
Clock::time_point settleOn(Session& s, const std::function<bool()>& shown,
                           const std::string& what) {
    Clock::time_point lastOutput = Clock::now();
    size_t seen = s.t.output().size();
    bool done = s.t.waitFor(
        [&] {
            Clock::time_point now = Clock::now();
            if (s.t.output().size() != seen) {
                seen = s.t.output().size();
                lastOutput = now;
            }
            return msBetween(lastOutput, now) >= QuietMs && shown();
        },
        s.timeoutMs);
    if (!done)
        throw std::runtime_error(s.viewer.name + ": " + what + " did not show in time:\n" +
                                 s.t.screenText());
    return lastOutput;
}

// A file name for a step's output: "less -S" and "PgDn 2" give "less-S.PgDn-2.out".
std::string captureName(const std::string& viewer, const std::string& step) {
    std::string name;
    for (char c : viewer + "." + step + ".out") {
        if (c == ' ') c = '-';
        if (c != '/' && !(c == '-' && !name.empty() && name.back() == '-')) name += c;
    }
    return name;
}

void capture(const Session& s, const std::string& step, const std::string& bytes) {
    if (!s.captures) return;
    std::ofstream out(*s.captures / captureName(s.viewer.name, step), std::ios::binary);
    out << bytes;
}

struct StepFigures {
    double ms = 0;            // from the keys to the last byte of the screen
    double bytes = 0;         // written to the terminal
    double instructions = 0;  // millions, callgrind sessions only
};

// Sends keys, waits for the screen they must give, and takes the step's figures.
StepFigures measure(Session& s, const std::string& keys, const std::function<bool()>& shown,
                    const std::string& step) {
    callgrindZero(s.cg, s.t.pid());
    size_t mark = s.t.mark();
    Clock::time_point start = Clock::now();
    s.t.send(keys);
    Clock::time_point last = settleOn(s, shown, step);
    std::string out = s.t.outputSince(mark);
    capture(s, step, out);
    double instructions = callgrindDump(s.cg, s.t.pid());
    return {msBetween(start, last), static_cast<double>(out.size()), instructions};
}

// A session under callgrind runs many times slower: it gives instruction counts only.
void keep(Session& s, Figures& f, Metric metric, double value) {
    if (s.record && !s.cg.on) f.values[metric].push_back(value);
}

void count(Session& s, Figures& f, Counted step, double millions) {
    if (s.record && s.cg.on) f.instructions[step].push_back(millions);
}

// ---------------------------------------------------------------------------------------------
// The steps

void firstScreen(Session& s, Figures& f) {
    Clock::time_point last = settleOn(
        s, [&] { return screenFrom(s, 1); }, "the first screen");
    capture(s, "first screen", s.t.output());
    keep(s, f, FirstMs, msBetween(s.started, last));
    if (s.viewer.paging) keep(s, f, FirstBytes, static_cast<double>(s.t.output().size()));
    count(s, f, CountFirst, callgrindDump(s.cg, s.t.pid()));
}

void backToTop(Session& s) {
    s.t.send(bytesOf(s, s.viewer.toTop));
    settleOn(
        s, [&] { return screenFrom(s, 1); }, "the first line on top");
}

void toEnd(Session& s, Figures& f) {
    StepFigures end = measure(
        s, bytesOf(s, s.viewer.toEnd), [&] { return someTextRowShows(s, DocumentLines); }, "End");
    keep(s, f, EndMs, end.ms);
    if (s.viewer.paging) keep(s, f, EndBytes, end.bytes);
    count(s, f, CountEnd, end.instructions);
}

// One Down and one Up from the top, each awaited.
void lineSteps(Session& s, Figures& f) {
    StepFigures down = measure(
        s, bytesOf(s, Down), [&] { return screenFrom(s, 2); }, "Down");
    keep(s, f, DownBytes, down.bytes);
    count(s, f, CountDown, down.instructions);
    StepFigures up = measure(
        s, bytesOf(s, Up), [&] { return screenFrom(s, 1); }, "Up");
    keep(s, f, UpBytes, up.bytes);
    count(s, f, CountUp, up.instructions);
}

// PgDn by PgDn from the top, each sent once the screen of the one before is there, as a reader
// pages. The screen a PgDn must give is any whole page further down: how many lines it moves
// is read from the screen, and it is a figure of its own.
void pageSteps(Session& s, Figures& f) {
    double bytes = 0, instructions = 0;
    int top = topLine(s);
    for (int k = 1; k <= PageDowns; ++k) {
        int shownTop = 0;
        StepFigures page = measure(
            s, std::string(key::pgDn),
            [&] {
                shownTop = topLine(s);
                return shownTop > top && screenFrom(s, shownTop);
            },
            "PgDn " + std::to_string(k));
        bytes += page.bytes;
        instructions += page.instructions;
        keep(s, f, PageLines, shownTop - top);
        top = shownTop;
    }
    keep(s, f, PageBytes, bytes / PageDowns);
    count(s, f, CountPage, instructions / PageDowns);
}

// "/", the word and Enter, each awaited: the prompt, the echo of the word, and then the line
// of the match. The figures are those of the Enter.
StepFigures search(Session& s, const std::string& word, int line, const std::string& step) {
    size_t mark = s.t.mark();
    s.t.send("/");
    settleOn(
        s, [&] { return s.t.output().size() > mark; }, "the search prompt");
    s.t.send(word);
    settleOn(
        s, [&] { return someRowHolds(s, word); }, "the typed word");
    return measure(
        s, std::string(key::enter), [&] { return someTextRowShows(s, line); }, step);
}

// A search that finds the first of the two lines with the hit word, then the next hit.
void nextHit(Session& s, Figures& f) {
    search(s, HitWord, FirstHit, "search");
    StepFigures next = measure(
        s, bytesOf(s, s.viewer.nextHit), [&] { return someTextRowShows(s, NextHit); }, "next hit");
    if (s.viewer.paging) keep(s, f, NextHitBytes, next.bytes);
    count(s, f, CountNextHit, next.instructions);
}

// Time on the CPU in nanoseconds from the scheduler's own account (finer than clock ticks), and
// the voluntary context switches: each is the viewer going to sleep, so each is followed by a
// wake-up. Preemptions (involuntary switches) happen while it runs and wake nothing. Summed over
// every thread of the viewer.
struct ProcessTimes {
    double cpuNs = 0;
    double sleeps = 0;
};

ProcessTimes processTimes(pid_t pid) {
    ProcessTimes times;
    for (const fs::directory_entry& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        double ns = 0;
        std::ifstream(task.path() / "schedstat") >> ns;
        times.cpuNs += ns;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                times.sleeps += std::stod(line.substr(line.find(':') + 1));
    }
    return times;
}

// The viewer waits for a key; the harness keeps reading the terminal meanwhile.
void idle(Session& s, Figures& f) {
    callgrindZero(s.cg, s.t.pid());
    ProcessTimes before = processTimes(s.t.pid());
    s.t.waitFor([] { return false; }, IdleSeconds * 1000);
    ProcessTimes after = processTimes(s.t.pid());
    keep(s, f, IdleCpuMs, (after.cpuNs - before.cpuNs) / 1e6);
    keep(s, f, IdleWakeups, (after.sleeps - before.sleeps) / IdleSeconds);
    count(s, f, CountIdle, callgrindDump(s.cg, s.t.pid()));
}

// The kernel's high-water mark of the resident set, in KiB.
double peakRssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
    throw std::runtime_error("no VmHWM for process " + std::to_string(pid));
}

void quit(Session& s) {
    s.t.send(bytesOf(s, s.viewer.quit));
    e2e::ExitStatus ended = s.t.waitExit(s.timeoutMs);
    if (!ended.ended || ended.code != 0)
        throw std::runtime_error(s.viewer.name + " did not end cleanly: " + ended.describe());
}

// The benchmark document: first screen, End, and (paging viewers) Down, Up and PgDn by PgDn
// from the top; a search and the next hit; then (paging viewers) the idle wait; the peak RSS.
void benchSession(Session& s, Figures& f, bool withIdle) {
    firstScreen(s, f);
    toEnd(s, f);
    backToTop(s);
    if (s.viewer.paging) {
        lineSteps(s, f);
        pageSteps(s, f);
        backToTop(s);
    }
    nextHit(s, f);
    if (s.viewer.paging && withIdle) idle(s, f);
    keep(s, f, PeakRssKiB, peakRssKiB(s.t.pid()));
    quit(s);
}

// The 10 MB document: the search from the top to its last line.
void largeSession(Session& s, Figures& f) {
    settleOn(
        s, [&] { return screenFrom(s, 1); }, "the first screen");
    StepFigures found = search(s, LastWord, DocumentLines, "large search");
    keep(s, f, LargeSearchMs, found.ms);
    count(s, f, CountLargeSearch, found.instructions);
    keep(s, f, LargePeakRssKiB, peakRssKiB(s.t.pid()));
    quit(s);
}

// ---------------------------------------------------------------------------------------------
// The runs

struct Bench {
    const Settings& settings;
    fs::path dir;
    Document document, large;
    std::vector<Viewer> viewers;
    std::vector<Figures> figures;  // one for each viewer
};

std::optional<fs::path> captureDir(const Bench& b) {
    if (!b.settings.keep) return std::nullopt;
    fs::create_directories(b.dir / "captures");
    return b.dir / "captures";
}

void runViewer(Bench& b, size_t k, bool recorded, bool withIdle) {
    const Viewer& v = b.viewers[k];
    Callgrind none;
    {
        Session s(v, optionsFor(v, b.document, b.dir), none, captureDir(b), TimeoutMs);
        s.record = recorded;
        benchSession(s, b.figures[k], withIdle);
    }
    Session s(v, optionsFor(v, b.large, b.dir), none, captureDir(b), TimeoutMs);
    s.record = recorded;
    largeSession(s, b.figures[k]);
}

// A warm-up round (not recorded, no idle wait), then the rounds. Each round takes every viewer
// once, starting one viewer later than the round before, so that no viewer always follows the
// same one.
void interleavedRounds(Bench& b) {
    size_t n = b.viewers.size();
    std::fprintf(stderr, "warm-up round\n");
    for (size_t k = 0; k < n; ++k) runViewer(b, k, false, false);
    for (int round = 0; round < b.settings.runs; ++round) {
        std::fprintf(stderr, "round %d of %d:", round + 1, b.settings.runs);
        for (size_t step = 0; step < n; ++step) {
            size_t k = (static_cast<size_t>(round) + step) % n;
            std::fprintf(stderr, " %s", b.viewers[k].name.c_str());
            runViewer(b, k, true, true);
        }
        std::fprintf(stderr, "\n");
    }
}

// One more session of each paging viewer on each document, under callgrind.
void countedSessions(Bench& b) {
    for (size_t k = 0; k < b.viewers.size(); ++k) {
        const Viewer& v = b.viewers[k];
        if (!v.paging) continue;
        std::fprintf(stderr, "%s under callgrind\n", v.name.c_str());
        Callgrind cg{.on = true,
                     .valgrind = b.settings.valgrind,
                     .control = b.settings.callgrindControl,
                     .outFile = (b.dir / captureName(v.name, "callgrind")).string()};
        {
            Session s(v, underCallgrind(optionsFor(v, b.document, b.dir), cg, b.dir), cg,
                      std::nullopt, 120000);
            benchSession(s, b.figures[k], true);
        }
        cg.outFile = (b.dir / captureName(v.name, "callgrind-large")).string();
        cg.dumps = 0;
        Session s(v, underCallgrind(optionsFor(v, b.large, b.dir), cg, b.dir), cg, std::nullopt,
                  120000);
        largeSession(s, b.figures[k]);
    }
}

// ---------------------------------------------------------------------------------------------
// The table

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string formatted(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A median and its spread over the rounds, "" for a figure the viewer does not have.
std::string medianText(const std::vector<double>& values, int decimals) {
    return values.empty() ? "" : formatted(median(values), decimals);
}

std::string spreadText(const std::vector<double>& values, int decimals) {
    if (values.empty()) return "";
    auto [low, high] = std::minmax_element(values.begin(), values.end());
    if (*low == *high) return formatted(*low, decimals);
    return formatted(*low, decimals) + "-" + formatted(*high, decimals);
}

// ZELO's figure over the other's: below 1 is ZELO ahead, as every figure is a cost.
std::string ratioText(double zelo, double other) {
    if (other == 0) return zelo == 0 ? "equal" : "inf";
    return formatted(zelo / other, 2);
}

struct Row {
    const char* label;
    Metric metric;
    int decimals;
    bool ratio = true;
};

// clang-format off
const Row Rows[] = {
    {"one Down, bytes", DownBytes, 0},
    {"one Up, bytes", UpBytes, 0},
    {"first screen, bytes", FirstBytes, 0},
    {"PgDn, bytes (mean of 5 from the top)", PageBytes, 0},
    {"PgDn, lines each moves", PageLines, 0, false},
    {"End, bytes", EndBytes, 0},
    {"F3 to the next hit, bytes", NextHitBytes, 0},
    {"idle, wake-ups per second", IdleWakeups, 1},
    {"idle 10 s, CPU ms", IdleCpuMs, 2},
    {"search to the last line of the 10 MB copy, ms", LargeSearchMs, 2},
    {"first screen, time from exec, ms", FirstMs, 2},
    {"peak RSS, KiB", PeakRssKiB, 0},
    {"End, ms", EndMs, 2},
    {"peak RSS after the 10 MB search, KiB", LargePeakRssKiB, 0},
};
// clang-format on

struct CountedRow {
    const char* label;
    Counted step;
};

// clang-format off
const CountedRow CountedRows[] = {
    {"first screen (from exec)", CountFirst},
    {"one Down", CountDown},
    {"one Up", CountUp},
    {"PgDn (mean of 5)", CountPage},
    {"End", CountEnd},
    {"F3 to the next hit", CountNextHit},
    {"search to the last line of the 10 MB copy", CountLargeSearch},
    {"idle 10 s", CountIdle},
};
// clang-format on

bool isLess(const Viewer& v) { return v.name.rfind("less", 0) == 0; }

// The lowest median of the less columns that have the figure: ZELO is held against less at
// its best.
std::optional<double> bestLess(const Bench& b, Metric metric) {
    std::optional<double> best;
    for (size_t k = 0; k < b.viewers.size(); ++k) {
        const std::vector<double>& values = b.figures[k].values[metric];
        if (!isLess(b.viewers[k]) || values.empty()) continue;
        double m = median(values);
        if (!best || m < *best) best = m;
    }
    return best;
}

std::optional<double> mostFigure(const Bench& b, Metric metric) {
    for (size_t k = 0; k < b.viewers.size(); ++k)
        if (b.viewers[k].name == "most" && !b.figures[k].values[metric].empty())
            return median(b.figures[k].values[metric]);
    return std::nullopt;
}

bool hasMost(const Bench& b) {
    return std::any_of(b.viewers.begin(), b.viewers.end(),
                       [](const Viewer& v) { return v.name == "most"; });
}

void printCells(const std::vector<std::string>& cells) {
    std::printf("|");
    for (const std::string& cell : cells) std::printf(" %s |", cell.c_str());
    std::printf("\n");
}

void printHeading(const Bench& b, const char* first, bool ratios) {
    std::vector<std::string> heading = {first}, rule = {"---"};
    for (const Viewer& v : b.viewers) heading.push_back(v.name);
    if (ratios) heading.push_back("ZELO/less");
    if (ratios && hasMost(b)) heading.push_back("ZELO/most");
    rule.resize(heading.size(), "---:");
    printCells(heading);
    printCells(rule);
}

void printMedians(const Bench& b) {
    printHeading(b, "median of the rounds", true);
    for (const Row& row : Rows) {
        std::vector<std::string> cells = {row.label};
        for (const Figures& f : b.figures)
            cells.push_back(medianText(f.values[row.metric], row.decimals));
        const std::vector<double>& zelo = b.figures[0].values[row.metric];
        std::optional<double> less = bestLess(b, row.metric), most = mostFigure(b, row.metric);
        bool can = row.ratio && !zelo.empty();
        cells.push_back(can && less ? ratioText(median(zelo), *less) : "");
        if (hasMost(b)) cells.push_back(can && most ? ratioText(median(zelo), *most) : "");
        printCells(cells);
    }
}

void printSpreads(const Bench& b) {
    printHeading(b, "lowest-highest of the rounds", false);
    for (const Row& row : Rows) {
        std::vector<std::string> cells = {row.label};
        for (const Figures& f : b.figures)
            cells.push_back(spreadText(f.values[row.metric], row.decimals));
        printCells(cells);
    }
}

void printCounts(const Bench& b) {
    std::vector<std::string> heading = {"instructions, millions"}, rule = {"---"};
    std::vector<size_t> columns;
    for (size_t k = 0; k < b.viewers.size(); ++k)
        if (b.viewers[k].paging) {
            columns.push_back(k);
            heading.push_back(b.viewers[k].name);
            rule.push_back("---:");
        }
    printCells(heading);
    printCells(rule);
    for (const CountedRow& row : CountedRows) {
        std::vector<std::string> cells = {row.label};
        for (size_t k : columns)
            cells.push_back(medianText(b.figures[k].instructions[row.step], 3));
        printCells(cells);
    }
}

// ---------------------------------------------------------------------------------------------
// The goals of the conversion and the plain program, each beside its reference in one round:
// tunezelo bind beside cp, `zelo FILE` beside less -S and wc -l, a bound copy's piped output
// beside cat | cat.

constexpr int HugeLines = 450000;      // about 50 MB: far more lines than a document holds
constexpr int PipedLineBytes = 10000;  // 16000 of them: a copy of about 160 MB

struct Timed {
    double ms = 0;
    double peakKiB = 0;
};

// Runs argv with every standard stream on /dev/null: its wall time and its peak RSS.
Timed timedRun(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    Clock::time_point start = Clock::now();
    int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Timed timed{msBetween(start, Clock::now()), static_cast<double>(usage.ru_maxrss)};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " " + (argv.size() > 1 ? argv[1] : "") + " failed");
    return timed;
}

// The 16 MB document to bind: the large document's words with UTF-8 among them.
std::string utf8Line(int line, Words& words) {
    static const char* const accented[] = {"caf\u00e9",          "na\u00efve",         "\u2014",
                                           "\u201cquoted\u201d", "\u2500\u2500\u2500", "\u00bd",
                                           "stra\u00dfe"};
    std::string text = linePrefix(line);
    size_t width = 600 + words.next() % 801;
    while (text.size() < width) {
        words.fill(text, text.size() + 40);
        text += std::string(" ") + accented[words.next() % std::size(accented)] + " ";
    }
    return text;
}

std::string hugeLine(int line, Words& words) {
    std::string text = linePrefix(line % 100000);
    words.fill(text, 60 + words.next() % 101);
    return text;
}

std::string pipedLine(int line, Words& words) {
    std::string text = linePrefix(line);
    words.fill(text, PipedLineBytes);
    return text;
}

void writeLines(const fs::path& path, int lines, std::string (*lineOf)(int, Words&)) {
    std::ofstream out(path, std::ios::binary);
    Words words{2027};
    for (int line = 1; line <= lines; ++line) out << lineOf(line, words) << '\n';
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

enum Goal {
    BindMs,
    CopyMs,
    BindPeakKiB,
    FileFirstMs,
    LessFirstMs,
    FilePeakKiB,
    LessPeakKiB,
    HugeFirstMs,
    CountLinesMs,
    PipedMs,
    CatCatMs,
    GoalCount
};

struct Goals {
    const Settings& settings;
    fs::path dir;
    fs::path utf8, large, huge, pipedText;
    std::string piped;  // the bound copy of pipedText
    std::array<std::vector<double>, GoalCount> values;
};

Viewer plainZeloViewer(const std::string& zelo) {
    Viewer v = zeloViewer();
    v.name = "zelo FILE";
    v.program = zelo;
    v.args = {};
    return v;
}

// A viewer on a file to its first screen: the time from exec and the peak RSS by then.
Timed firstScreenOf(const Viewer& v, const fs::path& file, const fs::path& dir) {
    Callgrind none;
    Session s(v, optionsFor(v, Document{file, ""}, dir), none, std::nullopt, TimeoutMs);
    Clock::time_point last = settleOn(
        s, [&] { return screenFrom(s, 1); }, "the first screen of " + file.filename().string());
    Timed timed{msBetween(s.started, last), peakRssKiB(s.t.pid())};
    quit(s);
    return timed;
}

void goalRound(Goals& g, bool recorded) {
    auto keepGoal = [&](Goal goal, double value) {
        if (recorded) g.values[goal].push_back(value);
    };
    const fs::path copyOut = g.dir / "BOUND16", cpOut = g.dir / "COPIED16";
    Timed bound = timedRun({g.settings.tunezelo, "bind", g.utf8.string(), "-o", copyOut.string(),
                            "--title", "Goal document", "--date", "07/15/93 10:00"});
    Timed copied = timedRun({"/bin/cp", g.utf8.string(), cpOut.string()});
    keepGoal(BindMs, bound.ms);
    keepGoal(BindPeakKiB, bound.peakKiB);
    keepGoal(CopyMs, copied.ms);

    Viewer zelo = plainZeloViewer(g.settings.zelo), less = lessViewer(g.settings.less, {"-S"});
    Timed file = firstScreenOf(zelo, g.large, g.dir);
    Timed lessFile = firstScreenOf(less, g.large, g.dir);
    keepGoal(FileFirstMs, file.ms);
    keepGoal(FilePeakKiB, file.peakKiB);
    keepGoal(LessFirstMs, lessFile.ms);
    keepGoal(LessPeakKiB, lessFile.peakKiB);
    keepGoal(HugeFirstMs, firstScreenOf(zelo, g.huge, g.dir).ms);
    keepGoal(CountLinesMs, timedRun({"/usr/bin/wc", "-l", g.huge.string()}).ms);

    keepGoal(PipedMs, timedRun({"/bin/sh", "-c", "'" + g.piped + "' | cat >/dev/null"}).ms);
    keepGoal(CatCatMs,
             timedRun({"/bin/sh", "-c", "cat '" + g.pipedText.string() + "' | cat >/dev/null"}).ms);
}

double goalMedian(const Goals& g, Goal goal) { return median(g.values[goal]); }

void printGoal(const std::string& label, const std::string& zelo, const std::string& reference,
               double ratio, const std::string& goal, bool met) {
    printCells({label, zelo, reference, formatted(ratio, 2), goal, met ? "yes" : "NO"});
}

void printGoals(const Goals& g) {
    printCells({"goal, median of the rounds", "ZELO", "reference", "ratio", "goal", "met"});
    printCells({"---", "---:", "---:", "---:", "---:", "---:"});
    double bind = goalMedian(g, BindMs), cp = goalMedian(g, CopyMs);
    printGoal("tunezelo bind of a 16 MB UTF-8 document, ms / cp", formatted(bind, 1),
              formatted(cp, 1), bind / cp, "<= 4x", bind <= 4 * cp);
    double docKiB = static_cast<double>(fs::file_size(g.utf8)) / 1024;
    double bindPeak = goalMedian(g, BindPeakKiB), bindLimit = 1.2 * docKiB + 8192;
    printGoal("tunezelo bind peak RSS, KiB / the document's", formatted(bindPeak, 0),
              formatted(docKiB, 0), bindPeak / docKiB,
              "<= 1.2x + 8 MB (" + formatted(bindLimit, 0) + ")", bindPeak <= bindLimit);
    double file = goalMedian(g, FileFirstMs), less = goalMedian(g, LessFirstMs);
    printGoal("zelo FILE, 10 MB, first screen, ms / less -S", formatted(file, 1),
              formatted(less, 1), file / less, "<= 3x", file <= 3 * less);
    double largeKiB = static_cast<double>(fs::file_size(g.large)) / 1024;
    double filePeak = goalMedian(g, FilePeakKiB), fileLimit = 1.2 * largeKiB + 4096;
    printGoal("zelo FILE, 10 MB, peak RSS, KiB / the file's (less -S: " +
                  formatted(goalMedian(g, LessPeakKiB), 0) + ")",
              formatted(filePeak, 0), formatted(largeKiB, 0), filePeak / largeKiB,
              "<= 1.2x + 4 MB (" + formatted(fileLimit, 0) + ")", filePeak <= fileLimit);
    double huge = goalMedian(g, HugeFirstMs), wc = goalMedian(g, CountLinesMs);
    printGoal("zelo FILE, 50 MB of 450000 lines, first screen, ms / wc -l", formatted(huge, 1),
              formatted(wc, 1), huge / wc, "<= 2x", huge <= 2 * wc);
    double piped = goalMedian(g, PipedMs), catCat = goalMedian(g, CatCatMs);
    printGoal("piped output of a bound 160 MB copy, ms; throughput / cat piped to cat",
              formatted(piped, 1), formatted(catCat, 1), catCat / piped, ">= 0.5x",
              catCat >= 0.5 * piped);
}

void runGoals(const Settings& settings, const fs::path& dir) {
    Goals g{settings,
            dir,
            dir / "UTF8DOC.txt",
            dir / "LARGEDOC.txt",
            dir / "HUGEDOC.txt",
            dir / "PIPEDDOC.txt",
            (dir / "PIPEDDOC").string(),
            {}};
    writeLines(g.utf8, DocumentLines, utf8Line);
    if (!fs::exists(g.large)) writeDocument(g.large, largeLine);
    writeLines(g.huge, HugeLines, hugeLine);
    writeLines(g.pipedText, DocumentLines, pipedLine);
    timedRun({settings.tunezelo, "bind", g.pipedText.string(), "-o", g.piped});
    std::fprintf(stderr, "goals: warm-up round\n");
    goalRound(g, false);
    for (int round = 0; round < settings.runs; ++round) {
        std::fprintf(stderr, "goals: round %d of %d\n", round + 1, settings.runs);
        goalRound(g, true);
    }
    printGoals(g);
}

// ---------------------------------------------------------------------------------------------
// Main

const char Usage[] =
    "usage: pager_bench [--runs N] [--instructions] [--keep] [--goals] [--tunezelo PATH]\n"
    "                   [--zelo PATH] [--less PATH] [--most PATH]\n"
    "  Views a generated 16000-line document and a 10 MB one in a bound ZELO copy, in less and\n"
    "  in most (when installed) at 80x25, in N interleaved rounds (default 5) after a warm-up,\n"
    "  and prints the median of each figure with ZELO's ratios; then the goals of the conversion\n"
    "  and the plain program, each beside its reference (--goals: those alone).\n";

Settings parseArguments(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        bool hasValue = i + 1 < argc;
        if (word == "--runs" && hasValue)
            settings.runs = std::atoi(argv[++i]);
        else if (word == "--tunezelo" && hasValue)
            settings.tunezelo = argv[++i];
        else if (word == "--less" && hasValue)
            settings.less = argv[++i];
        else if (word == "--most" && hasValue)
            settings.most = argv[++i];
        else if (word == "--instructions")
            settings.instructions = true;
        else if (word == "--keep")
            settings.keep = true;
        else if (word == "--goals")
            settings.goalsOnly = true;
        else if (word == "--zelo" && hasValue)
            settings.zelo = argv[++i];
        else
            throw std::invalid_argument(Usage);
    }
    if (settings.runs < 1)
        throw std::invalid_argument("pager_bench: --runs needs a number above 0");
    return settings;
}

// The working folder of one benchmark run, removed at the end (also when a step fails) unless
// the files are to be kept for a look.
struct WorkDir {
    fs::path path;
    bool keep;
    explicit WorkDir(bool keepFiles)
        : path(fs::temp_directory_path() / ("zelo-bench-" + std::to_string(getpid()))),
          keep(keepFiles) {
        fs::create_directories(path);
    }
    ~WorkDir() {
        if (keep)
            std::printf("\nfiles kept in %s\n", path.c_str());
        else
            fs::remove_all(path);
    }
};

// "less 590", "most 5.0.0": the name and the first word of the version text that starts with
// a digit.
std::string versionOf(const std::string& name, const std::string& program) {
    std::istringstream words(firstLine(runProgram({program, "--version"}).output));
    for (std::string word; words >> word;)
        if (word[0] >= '0' && word[0] <= '9') return name + " " + word;
    return name;
}

std::vector<Viewer> viewersOf(const Settings& settings) {
    std::vector<Viewer> viewers = {zeloViewer(), lessViewer(settings.less, {"-S"}),
                                   lessViewer(settings.less, {}),
                                   lessViewer(settings.less, {"-n"})};
    if (executable(settings.most)) viewers.push_back(mostViewer(settings.most));
    return viewers;
}

void printHeader(const Bench& b) {
    std::printf(
        "documents: %d lines (%ju bytes, %zu long lines) and %d lines (%ju bytes); 80x25, "
        "TERM=xterm-256color\n",
        DocumentLines, static_cast<uintmax_t>(fs::file_size(b.document.text)), LongLines.size(),
        DocumentLines, static_cast<uintmax_t>(fs::file_size(b.large.text)));
    std::printf("%s", versionOf("less", b.settings.less).c_str());
    if (hasMost(b))
        std::printf(", %s", versionOf("most", b.settings.most).c_str());
    else
        std::printf("; no most at %s: its column is left out", b.settings.most.c_str());
    std::printf("; %d interleaved rounds after a warm-up\n\n", b.settings.runs);
    std::fflush(stdout);
}

int benchmark(const Settings& settings) {
    for (const std::string& program : {settings.tunezelo, settings.less})
        if (!executable(program)) throw std::runtime_error("not found: " + program);
    WorkDir dir(settings.keep);
    if (settings.goalsOnly) {
        runGoals(settings, dir.path);
        return 0;
    }
    Bench b{settings,
            dir.path,
            makeDocument(settings, dir.path, "BENCHDOC", benchLine),
            makeDocument(settings, dir.path, "LARGEDOC", largeLine),
            viewersOf(settings),
            {}};
    b.figures.resize(b.viewers.size());
    printHeader(b);
    interleavedRounds(b);
    printMedians(b);
    std::printf("\nZELO/less: against the lowest of the less columns on the row.\n\n");
    printSpreads(b);
    std::printf("\n");
    std::fflush(stdout);
    runGoals(settings, dir.path);
    std::fflush(stdout);

    bool canCount = executable(settings.valgrind) && executable(settings.callgrindControl);
    if (settings.instructions && canCount) {
        countedSessions(b);
        std::printf("\n");
        printCounts(b);
    } else if (settings.instructions) {
        std::printf("\ninstruction counts skipped: valgrind or callgrind_control not found\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return benchmark(parseArguments(argc, argv));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "%s", e.what());
        std::fprintf(stderr, "%s", std::string(e.what()).back() == '\n' ? "" : "\n");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pager_bench: %s\n", e.what());
        return 1;
    }
}
