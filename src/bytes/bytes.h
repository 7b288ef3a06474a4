// Text, the byte string of the display's code page, and the operations on it that cannot fail:
// blank trimming, upper case, the little-endian numbers of the on-disk blocks, the tab stop.
// The lowest layer: the viewer and the binder both build on it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zelo {

using Text = std::string;  // bytes in the display's code page
constexpr int32_t MaxTextLength = 32767;

// Tabs stop on the columns 8k + 1, on the screen, in plain output and in a bound text.
constexpr int16_t TabStop = 8;

// Leading / trailing blanks (byte 32 only) removed.
Text STRIPL(const Text& text);
Text STRIPR(const Text& text);

Text UPPERTXT(const Text& text);
uint8_t upperByte(uint8_t byte);  // one byte through the same table

// Little-endian unsigned number of `width` bytes at `offset` of `bytes` (0 when out of range).
uint64_t unsignedAt(const Text& bytes, size_t offset, size_t width);

// Little-endian signed numbers at `at`; 0 when `bytes` ends before the number does. Inline,
// since a bound copy checks every line end of its index with them at start-up.
template <typename Unsigned>
Unsigned littleEndianAt(const Text& bytes, size_t at) {
    Unsigned value = 0;
    if (at > bytes.size() || bytes.size() - at < sizeof value) return 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        Unsigned swapped = 0;
        for (size_t i = 0; i < sizeof value; ++i, value >>= 8)
            swapped = static_cast<Unsigned>(swapped << 8 | (value & 0xFF));
        value = swapped;
    }
    return value;
}

inline int32_t le32At(const Text& bytes, size_t at) {
    return static_cast<int32_t>(littleEndianAt<uint32_t>(bytes, at));
}

inline int16_t le16At(const Text& bytes, size_t at) {
    return static_cast<int16_t>(littleEndianAt<uint16_t>(bytes, at));
}

}  // namespace zelo
