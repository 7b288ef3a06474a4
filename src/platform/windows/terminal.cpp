// The terminal side of the platform on the Windows console: the console window is the
// terminal. Policy: the console's state (screen buffer size, window, cursor, modes, code
// pages, title) is saved at start and put back by terminalRestore on every way out: a normal
// end, exit(), FATALERR, and the Ctrl-Break, close, log-off and shut-down events, whose
// handler restores it itself (Windows runs it on a thread of its own and ends the process
// when it returns). Ctrl-C is a key, as in raw mode. The model is written as CHAR_INFO cells,
// only the rows that changed; keys and the mouse come from ReadConsoleInputW; a wait sleeps on
// the input handle until a record arrives or the caller's deadline, and never ticks.
#include "platform/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs the types of windows.h before it.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "bytes/cp437.h"
#include "platform/clock.h"
#include "platform/consolekeys.h"
#include "platform/dosstate.h"
#include "platform/geometry.h"
#include "platform/glyphs.h"
#include "platform/ownfile.h"
#include "platform/screen.h"
#include "winhost.h"

namespace zelo {

TerminalState terminal;

namespace {

// Sizes beyond this are shown as if they were this: cells past the model stay blank anyway.
constexpr int MaxTerminalSide = 1000;
constexpr WORD BlankAttr = 0x07;  // cells outside the model
constexpr DWORD InputRecordsAtOnce = 128;

// The console as ZELO found it.
struct SavedConsole {
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    CONSOLE_CURSOR_INFO cursor{};
    DWORD inputMode = 0, outputMode = 0;
    UINT inputCodePage = 0, outputCodePage = 0;
    std::vector<wchar_t> title;
};

struct ConsoleState {
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    SavedConsole saved;
    std::atomic<bool> ours{false};  // our modes are in force; restoring clears it
    bool suspended = false;
    bool mouseBeforeShell = false;
    SMALL_RECT window{};                        // the console window in buffer cells
    std::vector<std::vector<CHAR_INFO>> front;  // what each window row shows; empty: unknown
    bool cursorShown = true;
    bool cursorKnown = false;
    COORD cursorAt{-1, -1};
    uint32_t buttonsHeld = 0;
    int32_t bellsRung = 0;
    int emptyLooks = 0;
    int64_t wakeMs = -1;
    int lineColumn = 1;
};

ConsoleState con;

// A polling loop may look twice before it turns to the mouse (WAITKEY looks once before its
// loop begins), so a look sleeps only after two empty ones.
constexpr int EmptyLooksBeforeSleep = 2;

void countEmptyLook() { con.emptyLooks = std::min(con.emptyLooks + 1, EmptyLooksBeforeSleep); }

// ---- Start-up steps ---------------------------------------------------------------------

// The arguments as Windows keeps them, wide, so that a file name outside the ANSI code page
// arrives whole; each in UTF-8, the host's form of a name.
void keepArguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    dosMapping.arguments.clear();
    for (int i = 1; wide != nullptr && i < count; ++i)
        dosMapping.arguments.push_back(utf8Of(wide[i], std::wcslen(wide[i])));
    if (wide != nullptr) LocalFree(wide);
    std::string args;
    for (const std::string& argument : dosMapping.arguments)
        args += (args.empty() ? "" : " ") + argument;
    dosMapping.args = args;
    dosMapping.exePath = moduleFilePath();
    dosMapping.ownFile = findOwnFile(nullptr);
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

HANDLE openConsoleDevice(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

void closeConsole() {
    if (con.in != INVALID_HANDLE_VALUE) CloseHandle(con.in);
    if (con.out != INVALID_HANDLE_VALUE) CloseHandle(con.out);
    con.in = con.out = INVALID_HANDLE_VALUE;
}

// Keys come from the console itself (CONIN$), so the document can be viewed with standard
// input redirected, as from /dev/tty.
bool openConsole() {
    con.in = openConsoleDevice(L"CONIN$");
    con.out = openConsoleDevice(L"CONOUT$");
    if (isConsole(con.in) && isConsole(con.out)) return true;
    closeConsole();
    return false;
}

bool saveConsole() {
    SavedConsole& saved = con.saved;
    if (!GetConsoleScreenBufferInfo(con.out, &saved.buffer) ||
        !GetConsoleMode(con.in, &saved.inputMode) || !GetConsoleMode(con.out, &saved.outputMode))
        return false;
    GetConsoleCursorInfo(con.out, &saved.cursor);
    saved.inputCodePage = GetConsoleCP();
    saved.outputCodePage = GetConsoleOutputCP();
    saved.title.assign(1024, L'\0');
    DWORD length = GetConsoleTitleW(saved.title.data(), static_cast<DWORD>(saved.title.size()));
    saved.title.resize(length);
    saved.title.push_back(L'\0');
    return true;
}

// Keys one by one, unechoed, Ctrl-C among them; the window's size changes reported; quick
// edit off, so that a click is the program's and not the start of a selection.
constexpr DWORD InputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

void setInputMode() {
    SetConsoleMode(con.in, InputMode | (mouse.reporting ? ENABLE_MOUSE_INPUT : 0));
}

void measureConsole() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(con.out, &info)) return;
    con.window = info.srWindow;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    terminal.termRows = static_cast<int16_t>(std::clamp(rows, 1, MaxTerminalSide));
    terminal.termColumns = static_cast<int16_t>(std::clamp(columns, 1, MaxTerminalSide));
}

void frontForget() {
    con.front.clear();
    con.cursorKnown = false;
}

// The console as it was, from any thread and any number of times; the screen's content stays.
// The window is put back where it was, so the screen the document left is seen until the
// next output scrolls it.
void restoreConsole() {
    if (!con.ours.exchange(false)) return;
    const SavedConsole& saved = con.saved;
    // With the extended flags, the quick-edit and insert bits are set as they were, not left
    // as ZELO had them.
    SetConsoleMode(con.in, saved.inputMode | ENABLE_EXTENDED_FLAGS);
    SetConsoleMode(con.out, saved.outputMode);
    SetConsoleScreenBufferSize(con.out, saved.buffer.dwSize);
    SetConsoleWindowInfo(con.out, TRUE, &saved.buffer.srWindow);
    SetConsoleCursorInfo(con.out, &saved.cursor);
    SetConsoleTextAttribute(con.out, saved.buffer.wAttributes);
    SetConsoleCP(saved.inputCodePage);
    SetConsoleOutputCP(saved.outputCodePage);
    SetConsoleTitleW(saved.title.data());
    FlushConsoleInputBuffer(con.in);
}

// The cursor goes where a normal end leaves it, the start of the row above the bottom one.
void parkCursor() {
    const int row = std::max(1, std::min<int>(screen.rows, terminal.termRows) - 1);
    SetConsoleCursorPosition(con.out,
                             COORD{con.window.Left, static_cast<SHORT>(con.window.Top + row - 1)});
}

// Ctrl-Break, the window's close button, log-off and shut-down end the program: the console
// is put back first, here, for Windows ends the process once the handler returns.
BOOL WINAPI onControlEvent(DWORD event) {
    if (event == CTRL_C_EVENT && !con.ours.load()) return FALSE;
    if (con.ours.load()) parkCursor();
    restoreConsole();
    return FALSE;
}

void restoreAtExit() {
    terminalPresent();
    terminalRestore();
}

// ---- Presenting -------------------------------------------------------------------------

CHAR_INFO cellOf(const Cell& cell) {
    CHAR_INFO info{};
    char32_t glyph = cell.ch == 0 ? U' ' : shownGlyph(screen, cell.ch);
    info.Char.UnicodeChar = static_cast<WCHAR>(glyph <= 0xFFFF ? glyph : U'?');
    info.Attributes = cell.attr;  // the attribute byte as it is
    return info;
}

CHAR_INFO blankCell() {
    CHAR_INFO info{};
    info.Char.UnicodeChar = L' ';
    info.Attributes = BlankAttr;
    return info;
}

// Window row `termRow` (1-based) as it must look: a model row, or blanks.
std::vector<CHAR_INFO> rowCells(int16_t termRow) {
    std::vector<CHAR_INFO> cells(static_cast<size_t>(terminal.termColumns), blankCell());
    int16_t modelRow = modelRowOf(termRow, terminal.termRows, screen.rows);
    if (modelRow == 0) return cells;
    const int16_t shown = std::min<int16_t>(ScreenColumns, terminal.termColumns);
    for (int16_t column = 0; column < shown; ++column)
        cells[static_cast<size_t>(column)] = cellOf(screen.cells[modelRow - 1][column]);
    return cells;
}

bool sameCells(const std::vector<CHAR_INFO>& a, const std::vector<CHAR_INFO>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const CHAR_INFO& x, const CHAR_INFO& y) {
               return x.Char.UnicodeChar == y.Char.UnicodeChar && x.Attributes == y.Attributes;
           });
}

void writeRow(int16_t termRow, const std::vector<CHAR_INFO>& cells) {
    const SHORT top = static_cast<SHORT>(con.window.Top + termRow - 1);
    SMALL_RECT area{con.window.Left, top,
                    static_cast<SHORT>(con.window.Left + static_cast<SHORT>(cells.size()) - 1),
                    top};
    WriteConsoleOutputW(con.out, cells.data(), COORD{static_cast<SHORT>(cells.size()), 1},
                        COORD{0, 0}, &area);
}

// The rows that differ from what the window shows; true when any was written.
bool presentRows() {
    const auto rows = static_cast<size_t>(terminal.termRows);
    if (con.front.size() != rows) con.front.assign(rows, {});
    bool wrote = false;
    for (int16_t row = 1; row <= terminal.termRows; ++row) {
        std::vector<CHAR_INFO> cells = rowCells(row);
        std::vector<CHAR_INFO>& shown = con.front[static_cast<size_t>(row - 1)];
        if (sameCells(cells, shown)) continue;
        writeRow(row, cells);
        shown = std::move(cells);
        wrote = true;
    }
    return wrote;
}

// The console's cursor where the model's is, hidden when that cell is not shown.
bool presentCursor() {
    const int16_t termRow = terminalRowOf(screen.cursorRow, terminal.termRows, screen.rows);
    const int16_t column = std::clamp<int16_t>(screen.cursorColumn, 1, ScreenColumns);
    const bool shown = termRow != 0 && column <= terminal.termColumns;
    bool changed = false;
    if (!con.cursorKnown || shown != con.cursorShown) {
        CONSOLE_CURSOR_INFO info = con.saved.cursor;
        if (info.dwSize == 0) info.dwSize = 25;
        info.bVisible = shown;
        SetConsoleCursorInfo(con.out, &info);
        con.cursorShown = shown;
        changed = true;
    }
    const COORD at{static_cast<SHORT>(con.window.Left + column - 1),
                   static_cast<SHORT>(con.window.Top + std::max<int16_t>(termRow, 1) - 1)};
    if (shown && (!con.cursorKnown || at.X != con.cursorAt.X || at.Y != con.cursorAt.Y)) {
        SetConsoleCursorPosition(con.out, at);
        con.cursorAt = at;
        changed = true;
    }
    con.cursorKnown = true;
    return changed;
}

bool ringBells() {
    bool rang = false;
    for (; con.bellsRung < screen.beepCount; ++con.bellsRung) {
        DWORD written = 0;
        WriteConsoleW(con.out, L"\a", 1, &written, nullptr);
        rang = true;
    }
    return rang;
}

// The model on the console; true when that changed anything.
bool presentChanges() {
    const bool rows = presentRows();
    const bool cursor = presentCursor();
    const bool bells = ringBells();
    return rows || cursor || bells;
}

// ---- Input ------------------------------------------------------------------------------

void takeKey(const KEY_EVENT_RECORD& record) {
    ConsoleKey key{record.bKeyDown != 0, record.wVirtualKeyCode, record.wVirtualScanCode,
                   static_cast<uint16_t>(record.uChar.UnicodeChar), record.dwControlKeyState};
    std::string text = consoleKeyText(key);
    if (text.empty()) return;
    for (WORD n = std::max<WORD>(record.wRepeatCount, 1); n > 0; --n)
        screen.pendingKeys.push_back(text);
}

void takeMouse(const MOUSE_EVENT_RECORD& record) {
    ConsoleMouse event{record.dwButtonState, record.dwEventFlags,
                       static_cast<int16_t>(record.dwMousePosition.X - con.window.Left + 1),
                       static_cast<int16_t>(record.dwMousePosition.Y - con.window.Top + 1)};
    std::vector<MouseReport> reports = consoleMouseReports(con.buttonsHeld, event);
    if ((record.dwEventFlags & MOUSE_WHEELED) == 0) con.buttonsHeld = record.dwButtonState;
    if (!mouse.reporting) return;
    for (const MouseReport& report : reports)
        mouseApply(mouse, report, terminal.termRows, screen.rows);
}

// The window changed its size: everything is shown again.
void resized() {
    measureConsole();
    frontForget();
    terminalPresent();
}

// The records waiting; true when any of them was a key, a mouse event or a resize.
bool readRecords() {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(con.in, &waiting) || waiting == 0) return false;
    INPUT_RECORD records[InputRecordsAtOnce];
    DWORD got = 0;
    if (!ReadConsoleInputW(con.in, records, std::min(waiting, InputRecordsAtOnce), &got))
        return false;
    bool happened = false;
    for (DWORD i = 0; i < got; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == KEY_EVENT) takeKey(record.Event.KeyEvent);
        if (record.EventType == MOUSE_EVENT) takeMouse(record.Event.MouseEvent);
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) resized();
        happened = happened || record.EventType == KEY_EVENT || record.EventType == MOUSE_EVENT ||
                   record.EventType == WINDOW_BUFFER_SIZE_EVENT;
    }
    return happened;
}

int msUntilWake() {
    if (con.wakeMs < 0) return NoTimeLimit;
    return static_cast<int>(std::clamp<int64_t>(con.wakeMs - monotonicMs(), 0, INT_MAX));
}

// One wait on the input handle, for at most timeout milliseconds (NoTimeLimit: none). Focus
// and menu records wake the wait too; they are read and the wait goes on for what is left.
bool pollOnce(int timeout) {
    const int64_t deadline = timeout < 0 ? -1 : monotonicMs() + timeout;
    for (;;) {
        const DWORD wait = deadline < 0
                               ? INFINITE
                               : static_cast<DWORD>(std::max<int64_t>(deadline - monotonicMs(), 0));
        if (WaitForSingleObject(con.in, wait) != WAIT_OBJECT_0) return false;
        if (readRecords()) {
            con.emptyLooks = 0;
            return true;
        }
        if (deadline >= 0 && monotonicMs() >= deadline) return false;
    }
}

// ---- Plain line output ------------------------------------------------------------------

void writeStandardOutput(const std::string& bytes) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                       nullptr) ||
            written == 0)
            return;
        done += written;
    }
}

// What the cursor controls become in a stream of lines: 10 and 13 end the line (CR LF, as
// Windows text has it), 9 reaches the next tab stop, the bell and the cursor movements drop.
void appendLineByte(std::string& out, uint8_t code) {
    if (code == 10 || code == 13) {
        out += "\r\n";
        con.lineColumn = 1;
    } else if (code == 9) {
        do {
            out += ' ';
            ++con.lineColumn;
        } while ((con.lineColumn - 1) % TabStop != 0);
    } else if (code != 7 && code != 11 && code != 12 && (code < 28 || code > 31)) {
        appendUtf8(out, cp437Unicode[code]);
        ++con.lineColumn;
    }
}

}  // namespace

// ---- The contract -----------------------------------------------------------------------

void platformStart(int, char**) {
    keepArguments();
    // The lines written to an output that is no console end as the host's text files do
    // (hostLineEnd) already: the C library's text mode would turn each LF into CR LF again.
    _setmode(_fileno(stdout), _O_BINARY);
    if (!isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) || !openConsole()) {
        terminal.plainOutput = true;
        return;
    }
    if (!saveConsole()) {
        closeConsole();
        terminal.plainOutput = true;
        return;
    }
    con.ours.store(true);
    SetConsoleCtrlHandler(onControlEvent, TRUE);
    setInputMode();
    measureConsole();
    std::atexit(restoreAtExit);
    terminal.active = true;
    terminal.colours = 16;
    con.bellsRung = screen.beepCount;
    frontForget();
}

void terminalPresent() {
    if (terminal.active) presentChanges();
}

void terminalPoll(int waitMs) {
    if (!terminal.active) {
        if (waitMs > 0) Sleep(static_cast<DWORD>(waitMs));
        return;
    }
    if (waitMs != 0) terminalPresent();
    pollOnce(waitMs < 0 ? NoTimeLimit : waitMs);
}

void terminalLook() {
    const bool sleep = con.emptyLooks >= EmptyLooksBeforeSleep;
    if (!terminal.active) {
        const int sleepMs = sleep ? msUntilWake() : 0;
        if (sleepMs > 0) Sleep(static_cast<DWORD>(sleepMs));
        countEmptyLook();
    } else if (presentChanges()) {
        con.emptyLooks = 0;
        if (!pollOnce(0)) countEmptyLook();
    } else if (!pollOnce(sleep ? msUntilWake() : 0)) {
        countEmptyLook();
    }
    if (con.wakeMs >= 0 && monotonicMs() >= con.wakeMs) con.wakeMs = -1;
}

void terminalWakeBy(int64_t ms) {
    con.wakeMs = ms;
    con.emptyLooks = 0;
}

void terminalWakeCleared() { con.wakeMs = -1; }

void terminalLineOutput(const std::string& text, bool lineEnd) {
    if (!terminal.plainOutput) return;
    std::string out;
    for (char byte : text) appendLineByte(out, static_cast<uint8_t>(byte));
    if (lineEnd) appendLineByte(out, '\n');
    writeStandardOutput(out);
}

// Every console has a mouse to report; ZELO_MOUSE=off means none.
bool terminalHasMouse() {
    const char* setting = std::getenv("ZELO_MOUSE");
    if (setting != nullptr && _stricmp(setting, "off") == 0) return false;
    return terminal.active;
}

bool terminalWantsMonochrome() {
    const char* noColour = std::getenv("NO_COLOR");
    return noColour != nullptr && noColour[0] != '\0';
}

void terminalMouseReporting(bool on) {
    mouse.reporting = on && terminal.active;
    if (terminal.active) setInputMode();
}

void terminalRestore() {
    restoreConsole();
    SetConsoleCtrlHandler(onControlEvent, FALSE);
    mouse.reporting = false;
    terminal.active = false;
    con.suspended = false;
}

// The shell starts on a fresh line below the whole screen, with the console's own modes: its
// output scrolls the console instead of writing over the screen's last rows.
void terminalSuspend() {
    if (!terminal.active) return;
    terminalPresent();
    SetConsoleCursorPosition(con.out, COORD{con.window.Left, con.window.Bottom});
    DWORD written = 0;
    WriteConsoleW(con.out, L"\r\n", 2, &written, nullptr);
    con.mouseBeforeShell = mouse.reporting;
    SetConsoleMode(con.in, con.saved.inputMode | ENABLE_EXTENDED_FLAGS);
    SetConsoleMode(con.out, con.saved.outputMode);
    con.suspended = true;
    mouse.reporting = false;
    terminal.active = false;
}

void terminalResume() {
    if (!con.suspended) return;
    con.suspended = false;
    terminal.active = true;
    mouse.reporting = con.mouseBeforeShell;
    setInputMode();
    measureConsole();
    frontForget();
    terminalPresent();
}

// Windows has no job control, so Ctrl-Z cannot stop the program and rings the bell; while a document is read from a pipe, Ctrl-C and Ctrl-Break end ZELO at once through
// the console's own handling of them (onControlEvent restores the console first).
void terminalStopJob() { BEEP(); }

void terminalReadingDocument(bool reading) {
    if (!terminal.active) return;
    setInputMode();
    if (reading) {
        DWORD mode = 0;
        GetConsoleMode(con.in, &mode);
        SetConsoleMode(con.in, mode | ENABLE_PROCESSED_INPUT);
    }
}

bool inputIsTerminal() { return isConsole(GetStdHandle(STD_INPUT_HANDLE)); }

bool bothEndsTerminal() {
    return isConsole(GetStdHandle(STD_INPUT_HANDLE)) && isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace zelo
