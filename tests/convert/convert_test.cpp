// The single-byte character sets, checked byte for byte against the C library's own tables;
// the rest of the conversion is pinned down through the binder's output (tools/).
#include "convert/convert.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>

namespace zelo {
namespace {

// The code point the C library reads `byte` as, or the byte's own number where the set
// leaves the byte undefined, as the conversion takes it.
uint32_t libraryCodePoint(const char* set, unsigned char byte) {
    iconv_t converter = ::iconv_open("UTF-32LE", set);
    if (converter == reinterpret_cast<iconv_t>(-1)) return UINT32_MAX;
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* from = &in;
    char* to = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    size_t result = ::iconv(converter, &from, &inLeft, &to, &outLeft);
    ::iconv_close(converter);
    if (result == static_cast<size_t>(-1)) return byte;
    return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
}

TEST(SingleByteSets, EveryByteIsTheCharacterTheLibraryReadsItAs) {
    struct Set {
        Encoding encoding;
        const char* name;
    };
    for (Set set :
         {Set{Encoding::Windows1252, "WINDOWS-1252"}, Set{Encoding::Latin1, "ISO-8859-1"}}) {
        for (int byte = 0; byte < 256; ++byte) {
            uint32_t expected = libraryCodePoint(set.name, static_cast<unsigned char>(byte));
            ASSERT_NE(expected, UINT32_MAX) << "the C library cannot read " << set.name;
            EXPECT_EQ(singleByteCodePoint(static_cast<unsigned char>(byte), set.encoding), expected)
                << set.name << " byte 0x" << std::hex << byte;
        }
    }
}

}  // namespace
}  // namespace zelo
