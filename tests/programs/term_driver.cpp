// A driver for the terminal's end-to-end tests: starts the platform and, by its first
// argument, puts one kind of content into the screen model for the tests to read back through
// a terminal emulator. Every mode ends with code 0 after "q" (and, except "keys", after Esc).
//
//   keys            every key GETKEY reads: row 2 "KEY <KeyCode>", row 3 "COUNT <n>",
//                   row 4 "LOG <the last KeyCodes>"; only "q" ends
//   colours         every attribute byte once: attribute a shows the hex digit of its
//                   foreground at row (a >> 4 & 7) + 1, column (a & 15) + 1, plus 16 when blinking
//   glyphs          the 256 codes, 32 a row on rows 1 to 8, code 32 r + c - 1 at row r + 1, column c
//   geometry [50]   a model of 25 (or 50) rows, each row of geometryRow()
//   adapter         row 1 "EGA <HASEGA> VGA <HASVGA>", kept up to date
//   mouse           MSRESET, then row 1 "BUTTONS <n>", row 2 "ROW <r> COL <c>",
//                   row 3 "LEFT <presses> RIGHT <presses>" (totals)
//   cell            each printable key is written into cell (12, 40)
//   idle            row 1 "IDLE"; any key ends
//   loadglyph       codes 176 + m on row 1, columns 1 + m, loaded with the glyph whose lit
//                   quadrants are the bits of m (1 top left, 2 top right, 4 bottom left,
//                   8 bottom right), row 3 "LOADED"; "r" calls ROMFONT and shows "ROM" on row 2
//   fatal [ROW]     row 1 "FATAL", the cursor on ROW (default 1), then FATALERR("Device fault")
//   crash segv|throw  MSRESET, row 1 "CRASH"; the first key then crashes the driver by
//                   SIGSEGV or by an exception nothing catches (no core file is written)
//   scroll          a pager's screen: row 1 a bar, rows 2 to 24 the lines top to top + 22 of
//                   scrollLine() in white on black, row 25 "TOP <top>" in a bar, the cursor
//                   at its end; j and k move by a line, n and p by 20, g to line 500
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/keycode.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

using zelo::Text;

constexpr int16_t Esc = 27;

// Writes one whole row: the text cut or padded to 80 columns.
void showRow(int16_t row, std::string text, int16_t attr = 0x07) {
    text.resize(zelo::ScreenColumns, ' ');
    zelo::FASTPUT(text, row, 1, attr, 0, 1);
}

int16_t nextKey() {
    for (;;) {
        Text key = zelo::GETKEY();
        if (!key.empty()) return zelo::keyCodeOf(key);
    }
}

bool isQuit(int16_t code) { return code == 'q' || code == Esc; }

void waitForQuit() {
    while (!isQuit(nextKey())) {}
}

std::string logLine(const std::deque<std::string>& log) {
    std::string line = "LOG";
    for (const std::string& entry : log) line += " " + entry;
    return line;
}

void runKeys() {
    showRow(1, "KEYS");
    std::deque<std::string> log;
    for (int count = 1;; ++count) {
        int16_t code = nextKey();
        showRow(2, "KEY " + std::to_string(code));
        showRow(3, "COUNT " + std::to_string(count));
        log.push_back(std::to_string(code));
        while (logLine(log).size() > zelo::ScreenColumns) log.pop_front();
        showRow(4, logLine(log));
        if (code == 'q') return;
    }
}

void runColours() {
    static const char digits[] = "0123456789ABCDEF";
    for (int attr = 0; attr < 256; ++attr) {
        auto row = static_cast<int16_t>(((attr >> 4) & 7) + 1);
        auto column = static_cast<int16_t>((attr & 15) + 1 + ((attr & 0x80) ? 16 : 0));
        zelo::FASTPUT(Text(1, digits[attr & 15]), row, column, static_cast<int16_t>(attr), 0, 1);
    }
    waitForQuit();
}

void runGlyphs() {
    for (int row = 0; row < 8; ++row) {
        Text codes;
        for (int column = 0; column < 32; ++column) codes += static_cast<char>(row * 32 + column);
        zelo::FASTPUT(codes, static_cast<int16_t>(row + 1), 1, 0x07, 0, 1);
    }
    waitForQuit();
}

// Row r of the geometry model: its number at both ends, the column's last digit between.
std::string geometryRow(int row) {
    char label[12];
    std::snprintf(label, sizeof label, "%02d", row % 100);
    std::string text = std::string(label) + "|";
    for (int column = 4; column <= 77; ++column) text += static_cast<char>('0' + column % 10);
    return text + "|" + label;
}

void runGeometry(bool fiftyRows) {
    if (fiftyRows) {
        if (!zelo::HASVGA()) {
            showRow(1, "NO VGA");
            waitForQuit();
            return;
        }
        zelo::SETROWS(50);
    }
    for (int16_t row = 1; row <= zelo::screen.rows; ++row) showRow(row, geometryRow(row));
    waitForQuit();
}

void runAdapter() {
    for (;;) {
        showRow(1,
                "EGA " + std::to_string(zelo::HASEGA()) + " VGA " + std::to_string(zelo::HASVGA()));
        Text key = zelo::GETKEY();
        if (!key.empty() && isQuit(zelo::keyCodeOf(key))) return;
    }
}

void runMouse() {
    int16_t buttons = 0;
    zelo::MSRESET(buttons);
    if (buttons != 0) zelo::MSSHOW();
    showRow(1, "BUTTONS " + std::to_string(buttons));
    int left = 0, right = 0;
    for (;;) {
        Text key = zelo::GETKEY();
        if (!key.empty() && isQuit(zelo::keyCodeOf(key))) return;
        if (buttons == 0) continue;
        int16_t newLeft = 0, newRight = 0, row = 0, column = 0;
        zelo::MSPRESS(newLeft, newRight);
        left += newLeft;
        right += newRight;
        zelo::MSSTATE(row, column);
        showRow(2, "ROW " + std::to_string(row) + " COL " + std::to_string(column));
        showRow(3, "LEFT " + std::to_string(left) + " RIGHT " + std::to_string(right));
    }
}

void runCell() {
    showRow(1, "CELL");
    for (;;) {
        int16_t code = nextKey();
        if (isQuit(code)) return;
        if (code >= 32 && code < 127)
            zelo::FASTPUT(Text(1, static_cast<char>(code)), 12, 40, 0x07, 0, 1);
    }
}

void runIdle() {
    showRow(1, "IDLE");
    nextKey();
}

// A glyph whose four quadrants (4 pixels wide, 8 rows high) are lit by the bits of mask.
Text quadrantGlyph(int mask) {
    Text glyph;
    for (int pixelRow = 0; pixelRow < 16; ++pixelRow) {
        int bits = pixelRow < 8 ? mask & 3 : (mask >> 2) & 3;
        glyph += static_cast<char>(((bits & 1) ? 0xF0 : 0) | ((bits & 2) ? 0x0F : 0));
    }
    return glyph;
}

void runLoadGlyph() {
    Text codes;
    for (int mask = 0; mask < 16; ++mask) {
        zelo::LOADGLYPH(static_cast<int16_t>(176 + mask), quadrantGlyph(mask));
        codes += static_cast<char>(176 + mask);
    }
    zelo::FASTPUT(codes, 1, 1, 0x07, 0, 1);
    showRow(3, "LOADED");
    for (;;) {
        int16_t code = nextKey();
        if (isQuit(code)) return;
        if (code == 'r') {
            zelo::ROMFONT();
            showRow(2, "ROM");
        }
    }
}

void runFatal(const std::string& row) {
    int16_t buttons = 0;
    zelo::MSRESET(buttons);  // the report must switch the mouse reporting off for its wait
    showRow(1, "FATAL");
    if (!row.empty()) zelo::SETCURS(static_cast<int16_t>(std::stoi(row)), 1);
    zelo::FATALERR("Device fault");
}

void runCrash(const std::string& how) {
    int16_t buttons = 0;
    zelo::MSRESET(buttons);
    showRow(1, "CRASH");
    zelo::SETCURS(5, 1);  // where the runtime's last words will go
    nextKey();
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (how == "throw") throw std::runtime_error("nothing catches this");
    std::raise(SIGSEGV);
}

// Line n of the scroll mode: its number, then a run of one letter as long as the number
// makes it, so that every line differs from its neighbours.
std::string scrollLine(int line) {
    return "L" + std::to_string(line) + " " +
           std::string(10 + line * 13 % 60, static_cast<char>('a' + line % 26));
}

void showScreen(int top) {
    showRow(1, "== scroll == j k n p g ==", 0x1F);
    for (int16_t row = 2; row <= 24; ++row) showRow(row, scrollLine(top + row - 2), 0x0F);
    showRow(25, "TOP " + std::to_string(top), 0x1F);
    zelo::SETCURS(25, 80);
}

void runScroll() {
    int top = 1;
    for (;;) {
        showScreen(top);
        int16_t code = nextKey();
        if (isQuit(code)) return;
        if (code == 'j') ++top;
        if (code == 'k') top = std::max(1, top - 1);
        if (code == 'n') top += 20;
        if (code == 'p') top = std::max(1, top - 20);
        if (code == 'g') top = 500;
    }
}

bool knownMode(const std::string& mode) {
    static const char* const modes[] = {"keys",      "colours", "glyphs", "geometry",
                                        "adapter",   "mouse",   "cell",   "idle",
                                        "loadglyph", "fatal",   "crash",  "scroll"};
    for (const char* known : modes)
        if (mode == known) return true;
    return false;
}

void runMode(const std::string& mode, const std::string& option) {
    if (mode == "keys") runKeys();
    if (mode == "colours") runColours();
    if (mode == "glyphs") runGlyphs();
    if (mode == "geometry") runGeometry(option == "50");
    if (mode == "adapter") runAdapter();
    if (mode == "mouse") runMouse();
    if (mode == "cell") runCell();
    if (mode == "idle") runIdle();
    if (mode == "loadglyph") runLoadGlyph();
    if (mode == "fatal") runFatal(option);
    if (mode == "crash") runCrash(option);
    if (mode == "scroll") runScroll();
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (!knownMode(mode)) {
        std::fprintf(stderr,
                     "usage: term_driver keys|colours|glyphs|geometry [50]|adapter|mouse|"
                     "cell|idle|loadglyph|fatal [row]|crash segv|throw|scroll\n");
        return 2;
    }
    zelo::platformStart(argc, argv);
    zelo::CLRSCRN();
    runMode(mode, argc > 2 ? argv[2] : "");
    zelo::terminalPresent();
    zelo::terminalRestore();
    return 0;
}
