// Text, the byte string of the display's code page, and the operations on it that cannot fail:
// plain bytes, blank trimming, upper case, the little-endian numbers of the on-disk blocks, the
// tab stop. The lowest layer: the viewer and the binder both build on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelo {

using Text = std::string;  // bytes in the display's code page
constexpr int32_t MaxTextLength = 32767;

// Tabs stop on the columns 8k + 1, on the screen, in plain output and in a bound text.
constexpr int16_t TabStop = 8;

// The printable ASCII bytes, 20h to 7Eh: the same character in every encoding a text is read
// in and the same glyph in CP437, so they go from a file to the text and on to the screen or
// to UTF-8 as they are.
inline bool isPlainByte(unsigned char b) { return b >= 0x20 && b < 0x7F; }

// How many plain bytes `bytes` starts with (at most `room`), looked at many at a time.
size_t plainBytes(const char* bytes, size_t room);

// Leading / trailing blanks (byte 32 only) removed.
Text STRIPL(const Text& text);
Text STRIPR(const Text& text);

Text UPPERTXT(const Text& text);
uint8_t upperByte(uint8_t byte);  // one byte through the same table

// Little-endian unsigned number of `width` bytes at `offset` of `bytes` (0 when out of range).
uint64_t unsignedAt(const Text& bytes, size_t offset, size_t width);

// Little-endian signed numbers at `at`; 0 when `bytes` ends before the number does. Inline and
// spelled out, so that each compiles to one load: a bound copy checks every line end of its
// index with them at start-up.
inline int32_t le32At(const Text& bytes, size_t at) {
    if (at > bytes.size() || bytes.size() - at < 4) return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                uint32_t{b[3]} << 24);
}

inline int16_t le16At(const Text& bytes, size_t at) {
    if (at > bytes.size() || bytes.size() - at < 2) return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    return static_cast<int16_t>(b[0] | b[1] << 8);
}

}  // namespace zelo
