// UNESCAPE on any printer string up to the longest text: "/" with up to three digits becomes
// one character, so the string never grows, and one without "/" stays as it is unless it is
// "(NONE)" in any case.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/text.h"
#include "startup/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zelo;
    if (size > static_cast<size_t>(MaxTextLength)) return -1;  // no text of the program is longer
    const Text typed = fuzz::textOf(data, size);
    Text value = typed;
    UNESCAPE(value);
    fuzz::require(value.size() <= typed.size(), "an escape never makes the string longer");
    if (typed.find('/') == Text::npos && UPPERTXT(typed) != "(NONE)")
        fuzz::require(value == typed, "a string without escapes stays as it is");
    return 0;
}
