// The benchmark against the reference pager: one large generated document viewed in a bound
// ZELO copy and in less, each driven through the end-to-end harness's pseudo-terminal at 80x25.
// It times start-up, End, 200 x PgDn (sent at once, and each awaited) and a search, counts the
// bytes written for each, measures the idle CPU, and under callgrind counts the instructions.
#include <fcntl.h>
#include <spawn.h>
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
#include <stdexcept>
#include <string>
#include <vector>

#include "term.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
namespace key = e2e::key;

// ---------------------------------------------------------------------------------------------
// Settings

constexpr int DocumentLines = 16000;               // the most a copy can hold
constexpr int PageDowns = 200;
constexpr int IdleSeconds = 5;
constexpr int QuietMs = 250;                       // no output this long: the screen has settled
const std::string SearchWord = "Zephyrquill";      // on the last line only
const std::vector<int> LongLines = {3, 4005, 4805, 9000, 15990};   // on the screens measured

struct Settings {
    std::string tunezelo = ZELO_BINARY_DIR "/tunezelo";
    std::string less = "/usr/bin/less";
    std::string valgrind = "/usr/bin/valgrind";
    std::string callgrindControl = "/usr/bin/callgrind_control";
    int runs = 5;
    bool instructions = true;
    bool keep = false;
};

// ---------------------------------------------------------------------------------------------
// Child programs outside the pseudo-terminal (binding, versions, callgrind control)

struct Ran {
    int code = -1;
    std::string output;   // standard output and error together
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
// The document

// Every line starts with its number in five digits, so a screen row tells which line it shows.
std::string linePrefix(int line) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%05d ", line);
    return prefix;
}

// Plain prose-like words from a fixed generator: the same document on every run.
std::string generatedLine(int line, unsigned& seed) {
    static const char* const words[] = {
        "the", "reader", "moves", "through", "a", "long", "document", "of", "plain", "text",
        "and", "every", "screen", "shows", "lines", "cut", "at", "eighty", "columns", "while",
        "status", "bar", "keeps", "count", "page", "after", "page", "until", "end"};
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    bool isLong = std::find(LongLines.begin(), LongLines.end(), line) != LongLines.end();
    size_t width = isLong ? 1200 + next() % 800 : 30 + next() % 48;
    std::string text = linePrefix(line);
    while (text.size() < width) text += std::string(words[next() % std::size(words)]) + " ";
    text.resize(width);
    return text;
}

std::string lastLine() { return linePrefix(DocumentLines) + "the closing line holds the " + SearchWord; }

void writeDocument(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    unsigned seed = 1993;
    for (int line = 1; line < DocumentLines; ++line) out << generatedLine(line, seed) << '\n';
    out << lastLine() << '\n';
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// ---------------------------------------------------------------------------------------------
// The two viewers, as the benchmark drives them

struct Viewer {
    std::string name;
    e2e::TermOptions options;
    int firstTextRow = 1;         // the screen row that shows the top line
    int textRows = 24;            // document rows on the screen
    int pageLines = 24;           // lines one PgDn moves on: checks that every key was obeyed
    std::string toEnd, toTop, quit;
};

// The copy is told to skip ZELO.INI so that no file around it changes what is measured.
Viewer zeloViewer(const std::string& copy, const fs::path& dir) {
    return {.name = "ZELO",
            .options = {.program = copy, .args = {"/-I"}, .cwd = dir.string()},
            .firstTextRow = 2, .textRows = 23, .pageLines = 20,
            .toEnd = std::string(key::end), .toTop = std::string(key::home),
            .quit = std::string(key::esc)};
}

// less chops long lines (-S), as ZELO does, so both page through the same lines; it keeps no
// search history.
Viewer lessViewer(const std::string& less, const fs::path& document, const fs::path& dir) {
    return {.name = "less",
            .options = {.program = less, .args = {"-S", document.string()},
                        .env = {"LESSHISTFILE=-"}, .cwd = dir.string()},
            .firstTextRow = 1, .textRows = 24, .pageLines = 24,
            .toEnd = "G", .toTop = "g", .quit = "q"};
}

// ---------------------------------------------------------------------------------------------
// Figures of one session

enum Step { StartUp, ToEnd, Pages, AwaitedPages, Search, StepCount };

struct StepFigures {
    double ms = 0;                // from the keys (or the start) to the last byte of the screen
    double bytes = 0;             // written to the terminal
    double instructions = 0;      // callgrind sessions only
};

struct Session {
    std::array<StepFigures, StepCount> steps;
    double idleCpuMs = 0;
    double idleWakeups = 0;       // per second
    double idleInstructions = 0;  // callgrind sessions only
};

// ---------------------------------------------------------------------------------------------
// Callgrind: the viewer runs under valgrind; its counters are zeroed before a step and dumped
// after it, and the dump's summary is the step's instruction count.

struct Callgrind {
    bool on = false;
    std::string control;
    std::string outFile;
    int dumps = 0;
};

e2e::TermOptions underCallgrind(const e2e::TermOptions& options, const std::string& valgrind,
                                const Callgrind& cg, const fs::path& dir) {
    e2e::TermOptions wrapped = options;
    wrapped.program = valgrind;
    wrapped.args = {"--tool=callgrind", "-q", "--log-file=" + (dir / "valgrind.log").string(),
                    "--callgrind-out-file=" + cg.outFile, "--dump-instr=no", options.program};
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
        if (line.rfind("summary: ", 0) == 0) return std::stod(line.substr(9));
    throw std::runtime_error("no callgrind dump " + file + ": " + firstLine(ran.output));
}

// ---------------------------------------------------------------------------------------------
// Driving the terminal

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool rowShowsLine(const e2e::Term& t, int row, int line) {
    return t.row(row).rfind(linePrefix(line), 0) == 0;
}

// The screen's first and last text rows show the lines of a screen whose top line is `top`.
bool screenFrom(const e2e::Term& t, const Viewer& v, int top) {
    return rowShowsLine(t, v.firstTextRow, top) &&
           rowShowsLine(t, v.firstTextRow + v.textRows - 1, top + v.textRows - 1);
}

bool someTextRowShows(const e2e::Term& t, const Viewer& v, int line) {
    for (int row = v.firstTextRow; row < v.firstTextRow + v.textRows; ++row)
        if (rowShowsLine(t, row, line)) return true;
    return false;
}

// Reads output until the screen shows what `shown` asks for and nothing has come for QuietMs;
// the time of the last byte that came. Throws when that does not happen in time.
Clock::time_point settleOn(e2e::Term& t, const std::function<bool()>& shown, int timeoutMs,
                           const std::string& what) {
    Clock::time_point lastOutput = Clock::now();
    size_t seen = t.output().size();
    bool done = t.waitFor([&] {
        Clock::time_point now = Clock::now();
        if (t.output().size() != seen) {
            seen = t.output().size();
            lastOutput = now;
        }
        return msBetween(lastOutput, now) >= QuietMs && shown();
    }, timeoutMs);
    if (!done) throw std::runtime_error(what + " did not show in time:\n" + t.screenText());
    return lastOutput;
}

// Sends keys, waits for the screen they must give, and records the step's figures.
void measureStep(e2e::Term& t, const std::string& keys, const std::function<bool()>& shown,
                 int timeoutMs, const std::string& what, Callgrind& cg, StepFigures& figures) {
    callgrindZero(cg, t.pid());
    size_t mark = t.mark();
    Clock::time_point start = Clock::now();
    t.send(keys);
    Clock::time_point last = settleOn(t, shown, timeoutMs, what);
    figures.ms = msBetween(start, last);
    figures.bytes = static_cast<double>(t.outputSince(mark).size());
    figures.instructions = callgrindDump(cg, t.pid());
}

// PgDn after PgDn, each sent once the screen of the one before it is there, as a reader pages at
// reading pace: every screen is drawn, where keys sent at once may be taken before a redraw.
void measureAwaitedPages(e2e::Term& t, const Viewer& v, int timeoutMs, Callgrind& cg,
                         StepFigures& figures) {
    callgrindZero(cg, t.pid());
    size_t mark = t.mark();
    Clock::time_point start = Clock::now();
    for (int k = 1; k <= PageDowns; ++k) {
        t.send(key::pgDn);
        int top = 1 + k * v.pageLines;
        if (!t.waitFor([&] { return screenFrom(t, v, top); }, timeoutMs))
            throw std::runtime_error("line " + std::to_string(top) + " did not come on top:\n" +
                                     t.screenText());
    }
    int top = 1 + PageDowns * v.pageLines;
    Clock::time_point last = settleOn(t, [&] { return screenFrom(t, v, top); }, timeoutMs,
                                      "the last of the awaited pages");
    figures.ms = msBetween(start, last);
    figures.bytes = static_cast<double>(t.outputSince(mark).size());
    figures.instructions = callgrindDump(cg, t.pid());
}

// ---------------------------------------------------------------------------------------------
// Idle: the CPU the viewer uses while it waits for a key

struct ProcessTimes {
    double cpuNs = 0;
    double switches = 0;
};

// Time on the CPU in nanoseconds from the scheduler's own account (finer than clock ticks) and
// the context switches, each one a wake-up.
ProcessTimes processTimes(pid_t pid) {
    ProcessTimes times;
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    schedstat >> times.cpuNs;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.find("ctxt_switches:") == std::string::npos) continue;
        times.switches += std::stod(line.substr(line.find(':') + 1));
    }
    return times;
}

void measureIdle(e2e::Term& t, Callgrind& cg, Session& session) {
    callgrindZero(cg, t.pid());
    ProcessTimes before = processTimes(t.pid());
    t.waitFor([] { return false; }, IdleSeconds * 1000);
    ProcessTimes after = processTimes(t.pid());
    session.idleCpuMs = (after.cpuNs - before.cpuNs) / 1e6;
    session.idleWakeups = (after.switches - before.switches) / IdleSeconds;
    session.idleInstructions = callgrindDump(cg, t.pid());
}

// ---------------------------------------------------------------------------------------------
// One session: start, End, 200 x PgDn sent at once, 200 x PgDn each awaited, search (the top
// screen before each of the last three), idle (unless this is a warm-up), quit.

void backToTop(e2e::Term& t, const Viewer& v, int timeoutMs) {
    t.send(v.toTop);
    settleOn(t, [&] { return screenFrom(t, v, 1); }, timeoutMs, "the first line on top");
}

// The prompt and the typed text are part of the search's output; its time runs from Enter.
void measureSearch(e2e::Term& t, const Viewer& v, int timeoutMs, Callgrind& cg,
                   StepFigures& figures) {
    size_t mark = t.mark();
    t.send("/");
    t.settle(QuietMs, timeoutMs);
    t.send(SearchWord);
    t.settle(QuietMs, timeoutMs);
    measureStep(t, std::string(key::enter), [&] { return someTextRowShows(t, v, DocumentLines); },
                timeoutMs, "the match on the last line", cg, figures);
    figures.bytes = static_cast<double>(t.outputSince(mark).size());
}

Session runSession(const Viewer& v, Callgrind& cg, int timeoutMs, bool idle = true) {
    Session session;
    Clock::time_point start = Clock::now();
    e2e::Term t(v.options);
    Clock::time_point last = settleOn(t, [&] { return screenFrom(t, v, 1); }, timeoutMs,
                                      "the first screen");
    session.steps[StartUp] = {msBetween(start, last), static_cast<double>(t.output().size()),
                              callgrindDump(cg, t.pid())};

    measureStep(t, v.toEnd, [&] { return someTextRowShows(t, v, DocumentLines); }, timeoutMs,
                "the last line", cg, session.steps[ToEnd]);

    backToTop(t, v, timeoutMs);
    std::string pageDowns;
    for (int k = 0; k < PageDowns; ++k) pageDowns += key::pgDn;
    int pagedTop = 1 + PageDowns * v.pageLines;
    measureStep(t, pageDowns, [&] { return screenFrom(t, v, pagedTop); }, timeoutMs,
                "line " + std::to_string(pagedTop) + " on top", cg, session.steps[Pages]);

    backToTop(t, v, timeoutMs);
    measureAwaitedPages(t, v, timeoutMs, cg, session.steps[AwaitedPages]);

    backToTop(t, v, timeoutMs);
    measureSearch(t, v, timeoutMs, cg, session.steps[Search]);

    if (idle) measureIdle(t, cg, session);

    t.send(v.quit);
    e2e::ExitStatus ended = t.waitExit(timeoutMs);
    if (!ended.ended || ended.code != 0)
        throw std::runtime_error(v.name + " did not end cleanly: " + ended.describe());
    return session;
}

// ---------------------------------------------------------------------------------------------
// The table

struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

std::string formatted(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string cellText(const std::vector<double>& values, int decimals) {
    Spread s = spreadOf(values);
    if (s.low == s.high) return formatted(s.median, decimals);
    return formatted(s.median, decimals) + " (" + formatted(s.low, decimals) + "-" +
           formatted(s.high, decimals) + ")";
}

// One figure of every session, picked by the step and the field a row shows.
enum Field { Ms, Bytes, Instructions, IdleCpuMs, IdleWakeups, IdleInstructions };

double figureOf(const Session& s, Step step, Field field) {
    switch (field) {
    case Ms: return s.steps[step].ms;
    case Bytes: return s.steps[step].bytes;
    case Instructions: return s.steps[step].instructions / 1e6;
    case IdleCpuMs: return s.idleCpuMs;
    case IdleWakeups: return s.idleWakeups;
    case IdleInstructions: return s.idleInstructions / 1e6;
    }
    return 0;
}

struct Row {
    const char* label;
    Step step;
    Field field;
    int decimals;
};

const Row WallRows[] = {
    {"start-up to first screen, ms", StartUp, Ms, 2},
    {"  bytes written", StartUp, Bytes, 0},
    {"End (less: G), ms", ToEnd, Ms, 2},
    {"  bytes written", ToEnd, Bytes, 0},
    {"200 x PgDn, ms", Pages, Ms, 2},
    {"  bytes written", Pages, Bytes, 0},
    {"200 x PgDn, each awaited, ms", AwaitedPages, Ms, 2},
    {"  bytes written", AwaitedPages, Bytes, 0},
    {"search to last line, ms", Search, Ms, 2},
    {"  bytes written", Search, Bytes, 0},
    {"idle 5 s, CPU ms", StartUp, IdleCpuMs, 2},
    {"idle wake-ups per second", StartUp, IdleWakeups, 1},
};

// In millions: the counts of one session each, so they come without a range.
const Row InstructionRows[] = {
    {"start-up to first screen", StartUp, Instructions, 3},
    {"End (less: G)", ToEnd, Instructions, 3},
    {"200 x PgDn", Pages, Instructions, 3},
    {"200 x PgDn, each awaited", AwaitedPages, Instructions, 3},
    {"search to last line", Search, Instructions, 3},
    {"idle 5 s", StartUp, IdleInstructions, 3},
};

void printTable(const char* title, const Row* rows, size_t count,
                const std::vector<std::string>& names,
                const std::vector<std::vector<Session>>& sessions) {
    std::printf("\n%-32s", title);
    for (const std::string& name : names) std::printf("%-28s", name.c_str());
    std::printf("\n");
    for (size_t r = 0; r < count; ++r) {
        std::printf("%-32s", rows[r].label);
        for (const std::vector<Session>& runs : sessions) {
            std::vector<double> values;
            for (const Session& s : runs) values.push_back(figureOf(s, rows[r].step, rows[r].field));
            std::printf("%-28s", cellText(values, rows[r].decimals).c_str());
        }
        std::printf("\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Main

const char Usage[] =
    "usage: pager_bench [--runs N] [--tunezelo PATH] [--less PATH] [--no-instructions] [--keep]\n"
    "  Views a generated 16000-line document in a bound ZELO copy and in less at 80x25 and\n"
    "  prints the median and the range of each figure over N runs (default 5).\n";

Settings parseArguments(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        bool hasValue = i + 1 < argc;
        if (word == "--runs" && hasValue) settings.runs = std::atoi(argv[++i]);
        else if (word == "--tunezelo" && hasValue) settings.tunezelo = argv[++i];
        else if (word == "--less" && hasValue) settings.less = argv[++i];
        else if (word == "--no-instructions") settings.instructions = false;
        else if (word == "--keep") settings.keep = true;
        else throw std::invalid_argument(Usage);
    }
    if (settings.runs < 1) throw std::invalid_argument("pager_bench: --runs needs a number above 0");
    return settings;
}

std::string bindCopy(const Settings& settings, const fs::path& document, const fs::path& dir) {
    std::string copy = (dir / "BENCHDOC").string();
    Ran bound = runProgram({settings.tunezelo, "bind", document.string(), "-o", copy, "--title",
                            "Benchmark document", "--date", "07/15/93 10:00"});
    if (bound.code != 0) throw std::runtime_error("binding failed: " + bound.output);
    return copy;
}

std::vector<std::vector<Session>> wallSessions(const std::vector<Viewer>& viewers, int runs) {
    std::vector<std::vector<Session>> sessions(viewers.size());
    Callgrind none;
    for (const Viewer& v : viewers) runSession(v, none, 10000, false);   // warm-up, not counted
    for (int run = 1; run <= runs; ++run) {
        std::fprintf(stderr, "run %d of %d\n", run, runs);
        for (size_t k = 0; k < viewers.size(); ++k)
            sessions[k].push_back(runSession(viewers[k], none, 10000));
    }
    return sessions;
}

std::vector<std::vector<Session>> callgrindSessions(const std::vector<Viewer>& viewers,
                                                    const Settings& settings, const fs::path& dir) {
    std::vector<std::vector<Session>> sessions(viewers.size());
    for (size_t k = 0; k < viewers.size(); ++k) {
        std::fprintf(stderr, "%s under callgrind\n", viewers[k].name.c_str());
        Callgrind cg{.on = true, .control = settings.callgrindControl,
                     .outFile = (dir / ("callgrind." + viewers[k].name)).string()};
        Viewer wrapped = viewers[k];
        wrapped.options = underCallgrind(viewers[k].options, settings.valgrind, cg, dir);
        sessions[k].push_back(runSession(wrapped, cg, 120000));
    }
    return sessions;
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
        if (keep) std::printf("\nfiles kept in %s\n", path.c_str());
        else fs::remove_all(path);
    }
};

// "less 590" from the first line of its --version text.
std::string lessName(const std::string& less) {
    std::string name = firstLine(runProgram({less, "--version"}).output);
    return name.substr(0, name.find(" ("));
}

int benchmark(const Settings& settings) {
    for (const std::string& program : {settings.tunezelo, settings.less})
        if (!executable(program)) throw std::runtime_error("not found: " + program);
    WorkDir dir(settings.keep);
    fs::path document = dir.path / "bench.txt";
    writeDocument(document);
    std::string copy = bindCopy(settings, document, dir.path);
    std::vector<Viewer> viewers = {zeloViewer(copy, dir.path),
                                   lessViewer(settings.less, document, dir.path)};
    std::vector<std::string> names = {"ZELO", lessName(settings.less)};

    std::printf("%d lines (%ju bytes, %zu long lines), 80x25, %d runs after a warm-up; "
                "median (min-max)\n", DocumentLines, static_cast<uintmax_t>(fs::file_size(document)),
                LongLines.size(), settings.runs);
    std::fflush(stdout);
    auto wall = wallSessions(viewers, settings.runs);
    printTable("wall clock", WallRows, std::size(WallRows), names, wall);
    std::fflush(stdout);

    bool canCount = executable(settings.valgrind) && executable(settings.callgrindControl);
    if (settings.instructions && canCount) {
        auto counted = callgrindSessions(viewers, settings, dir.path);
        printTable("instructions, millions", InstructionRows, std::size(InstructionRows), names,
                   counted);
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
