// Composition (NFC) for the Windows build through NormalizeString, which every Windows since
// Vista has: the code points go to UTF-16 and back.
#include "uninorm.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void appendUtf16(std::vector<wchar_t>& out, uint32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<wchar_t>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
}

std::vector<uint32_t> codePointsOf(const wchar_t* units, size_t count) {
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = static_cast<uint16_t>(units[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
            uint32_t low = static_cast<uint16_t>(units[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        codes.push_back(c);
    }
    return codes;
}

// The normalized form, or the text unchanged where Windows refuses it (an unpaired surrogate):
// the converter then meets the characters as they came.
std::vector<uint32_t> normalized(const uint32_t* codes, size_t count) {
    std::vector<wchar_t> units;
    for (size_t i = 0; i < count; ++i) appendUtf16(units, codes[i]);
    if (units.empty()) return {};
    const int have = static_cast<int>(units.size());
    int room = NormalizeString(NormalizationC, units.data(), have, nullptr, 0);
    std::vector<wchar_t> out(static_cast<size_t>(room > 0 ? room : 0));
    int made = room > 0 ? NormalizeString(NormalizationC, units.data(), have, out.data(), room) : 0;
    if (made <= 0) return std::vector<uint32_t>(codes, codes + count);
    return codePointsOf(out.data(), static_cast<size_t>(made));
}

}  // namespace

uint32_t* u32_normalize(uninorm_t, const uint32_t* codes, size_t count, uint32_t*, size_t* length) {
    std::vector<uint32_t> result = normalized(codes, count);
    auto* copy = static_cast<uint32_t*>(std::malloc((result.size() + 1) * sizeof(uint32_t)));
    if (copy == nullptr) return nullptr;
    if (!result.empty()) std::memcpy(copy, result.data(), result.size() * sizeof(uint32_t));
    *length = result.size();
    return copy;
}
