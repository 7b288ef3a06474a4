// The on-disk layout of a bound copy: where the executable image ends (DOS MZ header, Windows
// PE headers or ELF tables), and the blocks appended behind it (LogoBlock, IndexBlock, text). Shared by the
// reader (SELFDOC, LOADLOGO) and the binder, tunezelo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bytes/bytes.h"

namespace zelo {

// A file as the layout rules read it: a span of its bytes, held in memory or mapped by the
// platform. The rules see only bytes, never a host file or the viewer's file channels.
struct LayoutFile {
    std::string_view bytes;  // the whole file
    int64_t size = 0;
};

LayoutFile layoutInMemory(std::string_view bytes);
// `count` bytes from 0-based `offset`; shorter where the file ends.
Text layoutBytes(const LayoutFile& file, int64_t offset, int64_t count);

// The image end of the file, as a 0-based offset: the PE rule for a file starting with "MZ"
// whose header points to a PE header, else the MZ rule for one starting with "MZ", the ELF
// rule for an ELF file; -1 when the file is none of them or its headers are damaged.
int32_t imageEndOf(const LayoutFile& file);

// The MZ rule alone, on the header's last-page count and page count.
int32_t mzImageEnd(int32_t lastPageBytes, int32_t pages);

constexpr int16_t MaxLines = 16000;  // the most lines a bound document holds

constexpr int32_t LogoBlockFixed = 6;    // length, text length, glyph count
constexpr int32_t GlyphRecordSize = 17;  // code + 16 bitmap rows
constexpr int32_t MaxLogoGlyphs = 5;
constexpr int32_t IndexBlockFixed = 10;  // length, line count, widest line
constexpr int32_t LineEndSize = 4;

// The checks of the blocks behind the image, one set for the copy, which reads them from its
// running image, and for the binder, which holds the file in memory. The index checks answer what is
// wrong in words that finish a message, or nullptr when nothing is.

// A LogoBlock's fixed part (LogoBlockFixed bytes): at most five glyph records, and a length
// that counts exactly the records and the text.
bool isLogoHead(const Text& head);

// An IndexBlock's fixed part, as far as the file holds it (up to IndexBlockFixed bytes), where
// `room` bytes of the file lie from the block's start on.
const char* indexHeadDamage(const Text& head, int64_t room);

// The `count` + 1 line ends behind the fixed part, for a text of `textBytes` bytes: entry 0 is
// -1, the entries increase and none lies past the text.
const char* lineEndsDamage(const Text& ends, int32_t count, int32_t textBytes);

}  // namespace zelo
