// The key decoder on any bytes a terminal might send, with a few key strings of the running
// terminal besides the built-in ones. The first byte of the input sets how the rest is cut
// into reads and the terminal's rows; the rest is fed once whole and once read by read, and
// both must decode to the same keys and mouse reports, since a sequence split across reads
// resumes where it stopped. Every key text, as a command or as typed text reads it, is one
// character or NUL and a scan code, nothing waits once the wait is over, and every mouse
// report keeps the pointer inside its limits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/dosstate.h"
#include "platform/keys.h"

namespace {

using namespace zelo;

void setUp() {
    terminalKeys = {
        {"\x1bOA", NamedKey::Up, KeyModifier::None},
        {"\x1b[1;5D", NamedKey::Left, KeyModifier::Ctrl},
        {"\x1b[200~", NamedKey::F12, KeyModifier::None},
        {"\x1b\x1b", NamedKey::Home, KeyModifier::Alt},
    };
}

// Whatever is still held back resolved, as after a pause of the terminal.
void finish(KeyDecoder& decoder) {
    keysTimePassed(decoder, KeyWaitMs);
    fuzz::require(decoder.pending.empty() && keysWaitLeft(decoder) == -1,
                  "nothing waits once the wait is over");
}

// Reads of 1 to 8 bytes, their lengths running through a pattern the control byte picks.
void feedInReads(KeyDecoder& decoder, std::string_view bytes, uint8_t control) {
    size_t step = 0;
    while (!bytes.empty()) {
        size_t length = std::min<size_t>(1 + (control + step * 3) % 8, bytes.size());
        keysFeed(decoder, std::string(bytes.substr(0, length)));
        bytes.remove_prefix(length);
        ++step;
    }
}

bool isKeyText(const std::string& key) {
    if (key.size() == 1) return key[0] != '\0';
    return key.size() == 2 && key[0] == '\0';
}

void checkMouse(const KeyDecoder& decoder, uint8_t control) {
    const int16_t termRows = static_cast<int16_t>(1 + control % 60);
    const int16_t modelRows = control % 2 == 0 ? 25 : 50;
    MouseState state;
    state.xmin = 16;
    state.xmax = 600;
    state.ymin = 8;
    state.ymax = static_cast<int16_t>(modelRows * 8 - 1);
    for (const MouseReport& report : decoder.reports) {
        mouseApply(state, report, termRows, modelRows);
        fuzz::require(state.x >= state.xmin && state.x <= state.xmax,
                      "the pointer stays between its columns");
        fuzz::require(state.y >= state.ymin && state.y <= state.ymax,
                      "the pointer stays between its rows");
        fuzz::require(state.leftPresses >= 0 && state.rightPresses >= 0, "presses are counted up");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const uint8_t control = fuzz::takeByte(rest);

    KeyDecoder whole;
    keysFeed(whole, std::string(rest));
    finish(whole);
    KeyDecoder inReads;
    feedInReads(inReads, rest, control);
    finish(inReads);

    fuzz::require(whole.keys == inReads.keys, "the keys do not depend on how the bytes were read");
    fuzz::require(whole.reports.size() == inReads.reports.size(),
                  "the mouse reports do not depend on the reads");
    for (size_t i = 0; i < whole.reports.size(); ++i) {
        const MouseReport& a = whole.reports[i];
        const MouseReport& b = inReads.reports[i];
        fuzz::require(
            a.button == b.button && a.press == b.press && a.column == b.column && a.row == b.row,
            "the mouse reports do not depend on the reads");
    }
    fuzz::require(whole.modes.size() == inReads.modes.size(),
                  "the mode reports do not depend on the reads");
    for (const std::string& key : whole.keys)
        fuzz::require(isKeyText(keyAsRead(key, true)) && isKeyText(keyAsRead(key, false)),
                      "a key text is a character or NUL and a scan code");
    checkMouse(whole, control);
    return 0;
}
