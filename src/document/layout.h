// The on-disk layout of a bound copy: where the executable image ends (DOS MZ header or ELF
// tables), and the blocks appended behind it (LogoBlock, IndexBlock, text). Shared by the
// reader (SELFDOC, LOADLOGO) and the binder, tunezelo.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

// The image end of the file open on `channel` (binary mode), as a 0-based offset: the MZ rule
// for a file starting with "MZ", the ELF rule for an ELF file; -1 when the file is neither or
// its header is damaged.
int32_t imageEndOf(int32_t channel);

// The MZ rule alone, on the header's last-page count and page count.
int32_t mzImageEnd(int32_t lastPageBytes, int32_t pages);

constexpr int32_t LogoBlockFixed = 6;      // length, text length, glyph count
constexpr int32_t GlyphRecordSize = 17;    // code + 16 bitmap rows
constexpr int32_t MaxLogoGlyphs = 5;
constexpr int32_t IndexBlockFixed = 10;    // length, line count, widest line

}  // namespace zelo
