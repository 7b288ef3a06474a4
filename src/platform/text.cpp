// The text and number operations: 1-based positions, the blank as byte 32 only, the
// last-occurrence search and number <-> text conversion. Every bad argument ends the
// program through FATALERR; none is reported back to the caller.
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bytes/number.h"
#include "platform/fatal.h"

namespace zelo {

namespace {

constexpr char Blank = ' ';

[[noreturn]] void illegalCall() { FATALERR("Illegal function call"); }

uint8_t byteAt(const Text& text, size_t index) { return static_cast<uint8_t>(text[index]); }

// Position of a 1-based start inside a text, for starts already checked to lie in it.
size_t indexOf(int32_t position) { return static_cast<size_t>(position - 1); }

}  // namespace

// ---- Texts ----------------------------------------------------------------------------------

Text CONCAT(const Text& a, const Text& b) {
    if (a.size() + b.size() > static_cast<size_t>(MaxTextLength)) illegalCall();
    return a + b;
}

Text SUBTEXT(const Text& text, int32_t start, int32_t count) {
    if (start < 1 || count < 0) illegalCall();
    if (static_cast<size_t>(start) > text.size()) return Text();
    return text.substr(indexOf(start), static_cast<size_t>(count));
}

Text TAKELEFT(const Text& text, int32_t n) {
    if (n < 0) illegalCall();
    return text.substr(0, static_cast<size_t>(n));
}

Text TAKERGHT(const Text& text, int32_t n) {
    if (n < 0) illegalCall();
    if (static_cast<size_t>(n) >= text.size()) return text;
    return text.substr(text.size() - static_cast<size_t>(n));
}

int16_t TEXTPOS(int32_t start, const Text& text, const Text& sought) {
    // The special cases are decided in this order: an empty text answers 0 before the start
    // is even looked at.
    if (text.empty()) return 0;
    if (start < 1) illegalCall();
    if (static_cast<size_t>(start) > text.size()) return 0;
    if (sought.empty()) return static_cast<int16_t>(start);
    size_t found = text.find(sought, indexOf(start));
    return found == Text::npos ? int16_t{0} : static_cast<int16_t>(found + 1);
}

int16_t TEXTPOS(const Text& text, const Text& sought) { return TEXTPOS(1, text, sought); }

void RINSTR(const Text& text, const Text& pattern, int32_t& position) {
    Text reversedText = text;
    Text reversedPattern = pattern;
    STRREV(reversedText);
    STRREV(reversedPattern);
    int32_t p = TEXTPOS(reversedText, reversedPattern);
    position =
        p == 0 ? 0
               : static_cast<int32_t>(text.size()) - static_cast<int32_t>(pattern.size()) - p + 2;
}

int16_t SAMETEXT(const Text& a, const Text& b) { return a == b ? -1 : 0; }

void PUTMID(Text& text, int32_t start, int32_t count, const Text& source) {
    if (start < 1 || static_cast<size_t>(start) > text.size() || count < 0) illegalCall();
    size_t room = text.size() - indexOf(start);
    size_t n = std::min({static_cast<size_t>(count), room, source.size()});
    text.replace(indexOf(start), n, source, 0, n);
}

// The in-place edits keep the text's length: what falls off one end is replaced by a blank or
// lost, so a caller's fixed-length field stays the size it was.
void STRDEL(Text& text, int32_t position) {
    if (position < 1 || static_cast<size_t>(position) > text.size()) return;
    text.erase(indexOf(position), 1);
    text.push_back(Blank);
}

void STRINS(Text& text, int32_t position) {
    if (position < 1 || static_cast<size_t>(position) > text.size()) return;
    text.insert(indexOf(position), 1, Blank);
    text.pop_back();
}

void STRREV(Text& text) { std::reverse(text.begin(), text.end()); }

Text BLANKS(int32_t n) { return REPEATCH(n, Blank); }

Text REPEATCH(int32_t n, int32_t code) {
    if (n < 0 || n > MaxTextLength || code < 0 || code > 255) illegalCall();
    return Text(static_cast<size_t>(n), static_cast<char>(code));
}

Text REPEATCH(int32_t n, const Text& character) {
    if (character.empty()) illegalCall();
    return REPEATCH(n, byteAt(character, 0));
}

Text CHARTEXT(int32_t code) {
    if (code < 0 || code > 255) illegalCall();
    return Text(1, static_cast<char>(code));
}

int16_t CHARCODE(const Text& text) {
    if (text.empty()) illegalCall();
    return byteAt(text, 0);
}

// ---- Numbers and text -----------------------------------------------------------------------

Text NUMTEXT(int32_t n) {
    // Widened first: the magnitude of the smallest long does not fit a long.
    int64_t magnitude = n < 0 ? -static_cast<int64_t>(n) : n;
    return (n < 0 ? "-" : " ") + std::to_string(magnitude);
}

// The number reading is the binder's too, which checks the start lines of an option slot.
double TEXTNUM(const Text& text) { return textNumber(text); }

// From 2^52 on every double is a whole number, and from 2^53 on an even one. Below that the
// 64-bit integers hold it exactly, so the rounding needs nothing of the maths library, which
// would otherwise be mapped into every copy for these two calls alone.
namespace {

constexpr double WholeFrom = 4503599627370496.0;  // 2^52

double wholeBelow(double value) {
    if (std::fabs(value) >= WholeFrom) return value;
    double whole = static_cast<double>(static_cast<int64_t>(value));
    return whole > value ? whole - 1 : whole;
}

bool isEven(double whole) {
    return std::fabs(whole) >= 2 * WholeFrom || static_cast<int64_t>(whole) % 2 == 0;
}

}  // namespace

double roundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    double below = wholeBelow(value);
    double fraction = value - below;
    if (fraction < 0.5) return below;
    if (fraction > 0.5) return below + 1;
    return isEven(below) ? below : below + 1;
}

int16_t BYTES2I(const Text& text) {
    if (text.size() < 2) illegalCall();
    return le16At(text, 0);
}

int32_t BYTES4I(const Text& text) {
    if (text.size() < 4) illegalCall();
    return le32At(text, 0);
}

// ---- Free text storage ----------------------------------------------------------------------

// Texts here are not held in one 64-kilobyte storage: report what the read window sizing
// turns into its largest window.
int32_t FREESPC() { return ReadWindowReserve + ReadWindowMax; }

}  // namespace zelo
