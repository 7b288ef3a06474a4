// TEXTNUM on any text: decimal numbers with a point and an E or D exponent, &H and &O, and
// whatever else a field may hold. The value is a number (never NaN, never a negative zero),
// blanks in front change nothing, and the rounding every caller applies lands on the nearest
// whole number. NUMTEXT's text of a long reads back as that long.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zelo;
    if (size > static_cast<size_t>(MaxTextLength)) return -1;  // no text of the program is longer
    const Text text = fuzz::textOf(data, size);
    const double value = TEXTNUM(text);
    fuzz::require(!std::isnan(value), "the value is a number");
    fuzz::require(value != 0 || !std::signbit(value), "zero has no sign");
    if (size < static_cast<size_t>(MaxTextLength))
        fuzz::require(TEXTNUM(" " + text) == value, "a blank in front changes nothing");

    const double rounded = roundHalfEven(value);
    if (std::isfinite(value)) {
        fuzz::require(rounded == std::floor(rounded), "the rounded value is whole");
        fuzz::require(std::fabs(rounded - value) <= 0.5,
                      "the rounding goes to the nearest whole number");
    } else {
        fuzz::require(rounded == value, "an infinite value stays infinite");
    }

    if (size >= sizeof(int32_t)) {
        int32_t n = 0;
        std::memcpy(&n, data, sizeof n);
        fuzz::require(TEXTNUM(NUMTEXT(n)) == n, "NUMTEXT's text reads back as its number");
    }
    return 0;
}
