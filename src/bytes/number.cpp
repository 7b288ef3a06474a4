// Reading a number out of text as the viewer's number operation reads it: leading blanks,
// tabs and line feeds skipped, "&H" hexadecimal and "&O" or "&" octal, otherwise an optional
// sign, digits with an optional point and an E or D exponent, up to what cannot continue them.
#include "bytes/number.h"

#include <cstdlib>

namespace zelo {

namespace {

constexpr size_t NumberScanLimit = 128;

bool isDigitOf(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0' < base;
    char upper = static_cast<char>(upperByte(static_cast<uint8_t>(c)));
    return base == 16 && upper >= 'A' && upper <= 'F';
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return upperByte(static_cast<uint8_t>(c)) - 'A' + 10;
}

// The digits of an &H or &O number from `from` on; no digit gives 0.
double radixValue(const Text& scan, size_t from, int base) {
    double value = 0;
    for (size_t i = from; i < scan.size() && isDigitOf(scan[i], base); ++i)
        value = value * base + digitValue(scan[i]);
    return value;
}

double ampersandValue(const Text& scan) {
    char kind =
        scan.size() > 1 ? static_cast<char>(upperByte(static_cast<uint8_t>(scan[1]))) : '\0';
    if (kind == 'H') return radixValue(scan, 2, 16);
    if (kind == 'O') return radixValue(scan, 2, 8);
    return radixValue(scan, 1, 8);
}

size_t skipDigits(const Text& scan, size_t i) {
    while (i < scan.size() && isDigitOf(scan[i], 10)) ++i;
    return i;
}

// The longest prefix of `scan` from `from` on that forms digits, an optional point with
// digits and an optional E or D exponent, written for strtod (D becomes e). Empty when
// no mantissa digit is there.
Text decimalPart(const Text& scan, size_t from) {
    size_t end = skipDigits(scan, from);
    bool hasDigits = end > from;
    if (end < scan.size() && scan[end] == '.') {
        size_t fractionEnd = skipDigits(scan, end + 1);
        hasDigits = hasDigits || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!hasDigits) return Text();
    Text number = scan.substr(from, end - from);
    char marker =
        end < scan.size() ? static_cast<char>(upperByte(static_cast<uint8_t>(scan[end]))) : '\0';
    if (marker != 'E' && marker != 'D') return number;
    size_t digitsFrom = end + 1;
    if (digitsFrom < scan.size() && (scan[digitsFrom] == '+' || scan[digitsFrom] == '-'))
        ++digitsFrom;
    size_t exponentEnd = skipDigits(scan, digitsFrom);
    if (exponentEnd == digitsFrom) return number;  // "1E" or "1E+": the exponent never started
    return number + 'e' + scan.substr(end + 1, exponentEnd - end - 1);
}

double decimalValue(const Text& scan) {
    size_t from = 0;
    bool negative = false;
    if (!scan.empty() && (scan[0] == '+' || scan[0] == '-')) {
        negative = scan[0] == '-';
        from = 1;
    }
    Text number = decimalPart(scan, from);
    if (number.empty()) return 0;
    // The C library's reading, correctly rounded, in the "C" locale the program never leaves
    // (a point, not a comma, before the fraction). Beyond the range of a double it gives
    // infinity, and 0 or the nearest tiny value below it. It keeps the C++ library's own
    // reader, and the some 48 KB it brings, out of every bound copy.
    double value = std::strtod(number.c_str(), nullptr);
    return negative ? -value : value;
}

}  // namespace

double textNumber(const Text& text) {
    size_t first = text.find_first_not_of(" \t\n");
    if (first == Text::npos) return 0;
    Text scan = text.substr(first, NumberScanLimit);
    double value = scan[0] == '&' ? ampersandValue(scan) : decimalValue(scan);
    return value == 0 ? 0 : value;  // no negative zero from "-0" or "-"
}

}  // namespace zelo
