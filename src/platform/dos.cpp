// Mouse and DOS services that are the same on every host: the virtual pointer in the
// driver's plane of 8 pixels per cell, the version, the exit code, the command tail, the clock
// and the pause. The look-ups of drives, directories and files and the shell are the host's
// own (dosfiles.cpp).
#include "platform/dos.h"

#include <algorithm>
#include <climits>

#include "platform/clock.h"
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

}  // namespace zelo
