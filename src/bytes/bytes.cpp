// The operations on byte strings that cannot fail: the plain bytes, blank trimming, the upper-case
// table of the display's code pages and the little-endian numbers of the on-disk blocks. Nothing
// here ends the program or touches the system, so the binder shares it with the viewer.
#include "bytes/bytes.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelo {

namespace {

constexpr char Blank = ' ';

}  // namespace

// Little-endian unsigned number of `width` bytes at `offset` of `bytes` (0 when out of range).
uint64_t unsignedAt(const Text& bytes, size_t offset, size_t width) {
    if (offset + width > bytes.size()) return 0;
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}

#if defined(__SSE2__)

// Sixteen bytes at a time: 20h to 7Eh moved up by 60h are the bytes -128 to -34, and no other
// byte is, so one signed comparison marks the plain ones.
size_t plainBytes(const char* bytes, size_t room) {
    const __m128i shift = _mm_set1_epi8(0x60), above = _mm_set1_epi8(-33);
    size_t n = 0;
    for (; n + 16 <= room; n += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
        auto plain =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(v, shift), above)));
        if (plain != 0xFFFF) return n + static_cast<size_t>(std::countr_zero(~plain));
    }
    while (n < room && isPlainByte(static_cast<unsigned char>(bytes[n]))) ++n;
    return n;
}

#else

// Eight bytes at a time: a byte below 20h, at 7Fh or above ends them. Of the bits that mark
// such bytes in a word, the lowest is exact (a borrow only runs upwards from a true one), so on
// a little-endian machine it says where; elsewhere the last word is looked at byte by byte.
size_t plainBytes(const char* bytes, size_t room) {
    constexpr uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
    size_t n = 0;
    for (; n + 8 <= room; n += 8) {
        uint64_t v = 0;
        std::memcpy(&v, bytes + n, 8);
        uint64_t del = v ^ (0x7F * Ones);
        uint64_t outside = (v | (v - 0x20 * Ones) | ((del - Ones) & ~del)) & Highs;
        if (outside == 0) continue;
        if constexpr (std::endian::native == std::endian::little)
            return n + static_cast<size_t>(std::countr_zero(outside)) / 8;
        break;
    }
    while (n < room && isPlainByte(static_cast<unsigned char>(bytes[n]))) ++n;
    return n;
}

#endif

Text STRIPL(const Text& text) {
    size_t first = text.find_first_not_of(Blank);
    return first == Text::npos ? Text() : text.substr(first);
}

Text STRIPR(const Text& text) {
    size_t last = text.find_last_not_of(Blank);
    return last == Text::npos ? Text() : text.substr(0, last + 1);
}

// ---- The upper-case table -------------------------------------------------------------------

namespace {

// Lower-case letters above 127 and the byte each becomes, at their code page 850 places; the
// letters with no capital form there take the plain capital (y with diaeresis, the ordinal
// a and o). The case-blind search upper-cases the document and the sought text through it.
struct CasePair {
    uint8_t lower;
    uint8_t upper;
};

// clang-format off
constexpr CasePair UpperPairs[32] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
    {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
    {0x97, 0xEB}, {0x98, 0x59}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
    {0xA3, 0xE9}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xC6, 0xC7}, {0xE4, 0xE5},
    {0xE7, 0xE8}, {0xEC, 0xED},
};
// clang-format on

constexpr std::array<uint8_t, 256> buildUpperTable() {
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b) table[b] = static_cast<uint8_t>(b - 'a' + 'A');
    for (const CasePair& pair : UpperPairs) table[pair.lower] = pair.upper;
    return table;
}

constexpr std::array<uint8_t, 256> UpperTable = buildUpperTable();

}  // namespace

uint8_t upperByte(uint8_t byte) { return UpperTable[byte]; }

Text UPPERTXT(const Text& text) {
    Text upper = text;
    for (char& c : upper) c = static_cast<char>(upperByte(static_cast<uint8_t>(c)));
    return upper;
}

}  // namespace zelo
