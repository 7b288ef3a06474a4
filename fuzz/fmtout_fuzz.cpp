// FMTOUT's template on any template text and any list of values. The input is the template,
// a NUL, then the values: a kind byte (even: a text of the length in the next byte, odd: a
// long in the next four bytes). The text and the screen output agree on whether the
// statement fails and with which of the two messages a template can fail.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/fatal.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

using namespace zelo;

constexpr size_t MostValues = 64;

std::vector<FmtValue> valuesOf(std::string_view rest) {
    std::vector<FmtValue> values;
    while (!rest.empty() && values.size() < MostValues) {
        if (fuzz::takeByte(rest) % 2 == 0) {
            size_t length = std::min<size_t>(fuzz::takeByte(rest), rest.size());
            values.emplace_back(Text(rest.substr(0, length)));
            rest.remove_prefix(length);
        } else {
            int32_t n = 0;
            std::memcpy(&n, rest.data(), std::min(sizeof n, rest.size()));
            rest.remove_prefix(std::min(sizeof n, rest.size()));
            values.emplace_back(n);
        }
    }
    return values;
}

// The fatal message of the statement, "" when it succeeds.
template <typename Statement>
std::string failureOf(Statement statement) {
    try {
        statement();
    } catch (const RunEnded& end) {
        fuzz::require(end.message == "Illegal function call" || end.message == "Type mismatch",
                      "a template fails with one of its two messages");
        return end.message;
    }
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const Text templ = fuzz::takeField(rest, '\0');
    const std::vector<FmtValue> values = valuesOf(rest);

    std::string asText = failureOf([&] { formatTemplate(templ, values); });
    SETROWS(25);
    CLRSCRN();
    std::string onScreen = failureOf([&] { FMTOUT(templ, values, true); });
    fuzz::require(asText == onScreen, "the text and the screen output fail alike");
    return 0;
}
