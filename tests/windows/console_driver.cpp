// A test driver for the Windows copy's end-to-end tests: starts a program on its own console,
// types keys into that console as key records (WriteConsoleInputW), as a keyboard would, and
// reads the console's cells back (ReadConsoleOutputW).
//
//   console_driver PROGRAM EXPECTED OUT STEP...
//
// EXPECTED holds screens (80 x 25 text, rows ended LF, screens ended by a line "\f"); each
// step "screen" waits until the console shows the next of them (at most 10 s) and writes
// what the console shows to OUT in the same form; "wait:TEXT" waits (as long) until a row
// shows TEXT and writes "seen TEXT" or "missing TEXT". Any other step is a key: PgDn, End,
// Home, F1, Esc, Enter, AltJ, AltC, or "type:TEXT" for the characters of TEXT. Steps
// "arg:TEXT" and "stdin:FILE" before all others give the program its arguments and its
// standard input. When the steps are done the driver waits for the program's end and writes
// "exit N", then "console as before" or what of the console's size, window, modes and cursor
// the program left changed.
#include <windows.h>
// shellapi.h needs the types of windows.h before it.
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 25, Columns = 80;
constexpr DWORD ScreenWaitMs = 10000, PollMs = 50;

HANDLE in, out;

struct NamedKey {
    const char* name;
    WORD virtualKey, scanCode;
    wchar_t character;
    DWORD state;
};

// clang-format off
constexpr NamedKey namedKeys[] = {
    {"PgDn", VK_NEXT, 0x51, 0, ENHANCED_KEY},  {"PgUp", VK_PRIOR, 0x49, 0, ENHANCED_KEY},
    {"End", VK_END, 0x4F, 0, ENHANCED_KEY},    {"Home", VK_HOME, 0x47, 0, ENHANCED_KEY},
    {"F1", VK_F1, 0x3B, 0, 0},                 {"Esc", VK_ESCAPE, 0x01, 0x1B, 0},
    {"Enter", VK_RETURN, 0x1C, L'\r', 0},     {"AltJ", 'J', 0x24, L'j', LEFT_ALT_PRESSED},
    {"AltC", 'C', 0x2E, L'c', LEFT_ALT_PRESSED},
};
// clang-format on

void press(WORD virtualKey, WORD scanCode, wchar_t character, DWORD state) {
    INPUT_RECORD records[2] = {};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        key.bKeyDown = i == 0;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = virtualKey;
        key.wVirtualScanCode = scanCode;
        key.uChar.UnicodeChar = character;
        key.dwControlKeyState = state;
    }
    DWORD written = 0;
    WriteConsoleInputW(in, records, 2, &written);
}

void typeText(const std::string& text) {
    for (char c : text) {
        SHORT scan = VkKeyScanW(static_cast<wchar_t>(c));
        WORD virtualKey = static_cast<WORD>(scan & 0xFF);
        DWORD state = (scan & 0x100) ? SHIFT_PRESSED : 0;
        WORD hardware = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
        press(virtualKey, hardware, static_cast<wchar_t>(c), state);
    }
}

bool pressNamed(const std::string& name) {
    for (const NamedKey& key : namedKeys) {
        if (name != key.name) continue;
        press(key.virtualKey, key.scanCode, key.character, key.state);
        return true;
    }
    return false;
}

std::string utf8(const std::wstring& wide) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes,
                        nullptr, nullptr);
    return text;
}

// The window's top 25 rows of 80 cells as text, trailing blanks dropped.
std::string screenText() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out, &info);
    std::vector<CHAR_INFO> cells(Rows * Columns);
    SMALL_RECT area{info.srWindow.Left, info.srWindow.Top,
                    static_cast<SHORT>(info.srWindow.Left + Columns - 1),
                    static_cast<SHORT>(info.srWindow.Top + Rows - 1)};
    ReadConsoleOutputW(out, cells.data(), COORD{Columns, Rows}, COORD{0, 0}, &area);
    std::string text;
    for (int row = 0; row < Rows; ++row) {
        std::wstring line;
        for (int column = 0; column < Columns; ++column)
            line += cells[static_cast<size_t>(row * Columns + column)].Char.UnicodeChar;
        while (!line.empty() && (line.back() == L' ' || line.back() == L'\0')) line.pop_back();
        text += utf8(line) + "\n";
    }
    return text;
}

std::vector<std::string> screensOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> screens;
    for (size_t at = 0, end; (end = all.find("\f\n", at)) != std::string::npos; at = end + 2)
        screens.push_back(all.substr(at, end - at));
    return screens;
}

// What the program must leave as it found it.
struct ConsoleState {
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    CONSOLE_CURSOR_INFO cursor{};
    DWORD inputMode = 0, outputMode = 0;
};

ConsoleState consoleState() {
    ConsoleState state;
    GetConsoleScreenBufferInfo(out, &state.buffer);
    GetConsoleCursorInfo(out, &state.cursor);
    GetConsoleMode(in, &state.inputMode);
    GetConsoleMode(out, &state.outputMode);
    return state;
}

std::string changesBetween(const ConsoleState& a, const ConsoleState& b) {
    std::string changes;
    if (a.buffer.dwSize.X != b.buffer.dwSize.X || a.buffer.dwSize.Y != b.buffer.dwSize.Y)
        changes += " buffer size";
    if (std::memcmp(&a.buffer.srWindow, &b.buffer.srWindow, sizeof a.buffer.srWindow) != 0)
        changes += " window";
    if (a.inputMode != b.inputMode) changes += " input mode";
    if (a.outputMode != b.outputMode) changes += " output mode";
    if (a.cursor.bVisible != b.cursor.bVisible) changes += " cursor";
    return changes.empty() ? "console as before" : "console changed:" + changes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: console_driver PROGRAM EXPECTED OUT STEP...\n");
        return 2;
    }
    in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
    out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<std::string> expected = screensOf(argv[2]);
    std::ofstream report(argv[3], std::ios::binary | std::ios::trunc);
    const ConsoleState before = consoleState();

    // The program by its wide name: its directory's name may lie outside the ANSI code page.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring program = wide != nullptr && count > 1 ? wide[1] : L"";
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    int first = 4;
    for (; wide != nullptr && first < count; ++first) {
        const std::wstring step = wide[first];
        if (step.rfind(L"arg:", 0) == 0) {
            commandLine += L" \"" + step.substr(4) + L"\"";
        } else if (step.rfind(L"stdin:", 0) == 0) {
            // Standard input a file, opened as the shell's "PROGRAM < FILE" opens it; the
            // output stays the console.
            SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = CreateFileW(step.substr(6).c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            startup.hStdOutput = startup.hStdError = CreateFileW(
                L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                &inherit, OPEN_EXISTING, 0, nullptr);
        } else {
            break;
        }
    }
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, startup.dwFlags != 0,
                        0, nullptr, nullptr, &startup, &child)) {
        report << "cannot start " << argv[1] << ": error " << GetLastError() << "\n";
        return 1;
    }
    size_t next = 0;
    for (int i = first; i < argc; ++i) {
        std::string step = argv[i];
        if (step == "screen") {
            std::string want = next < expected.size() ? expected[next] : std::string();
            ++next;
            std::string shown = screenText();
            for (DWORD waited = 0; shown != want && waited < ScreenWaitMs; waited += PollMs) {
                Sleep(PollMs);
                shown = screenText();
            }
            report << shown << "\f\n";
        } else if (step.rfind("wait:", 0) == 0) {
            const std::string text = step.substr(5);
            DWORD waited = 0;
            while (screenText().find(text) == std::string::npos && waited < ScreenWaitMs) {
                Sleep(PollMs);
                waited += PollMs;
            }
            report << (screenText().find(text) != std::string::npos ? "seen " : "missing ") << text
                   << "\n";
        } else if (step.rfind("type:", 0) == 0) {
            typeText(step.substr(5));
        } else if (!pressNamed(step)) {
            report << "unknown step " << step << "\n";
        }
    }
    DWORD code = 259;
    if (WaitForSingleObject(child.hProcess, ScreenWaitMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(child.hProcess, &code);
    else
        TerminateProcess(child.hProcess, 99);
    report << "exit " << code << "\n" << changesBetween(before, consoleState()) << "\n";
    return 0;
}
