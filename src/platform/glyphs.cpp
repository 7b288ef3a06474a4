// Loaded glyphs shown as the quadrant block character whose lit quarters best match the
// bitmap: a quarter is lit when at least half of its 4 x 8 pixels are.
#include "platform/glyphs.h"

#include <bit>

#include "bytes/cp437.h"

namespace zelo {

namespace {

// The quadrant block characters by lit quarters: top-left 8, top-right 4, bottom-left 2,
// bottom-right 1.
// clang-format off
constexpr char32_t quadrantBlocks[16] = {
    U' ',   0x2597, 0x2596, 0x2584, 0x259D, 0x2590, 0x259E, 0x259F,
    0x2598, 0x259A, 0x258C, 0x2599, 0x2580, 0x259C, 0x259B, 0x2588,
};
// clang-format on

}  // namespace

char32_t quadrantGlyph(const uint8_t bitmap[16]) {
    int lit[4] = {0, 0, 0, 0};  // top-left, top-right, bottom-left, bottom-right
    for (int row = 0; row < 16; ++row) {
        int half = row < 8 ? 0 : 2;
        lit[half] += std::popcount(static_cast<unsigned>(bitmap[row] & 0xF0));
        lit[half + 1] += std::popcount(static_cast<unsigned>(bitmap[row] & 0x0F));
    }
    constexpr int HalfOfQuarter = 16;  // a quarter is 4 x 8 pixels
    int index = 0;
    for (int quarter = 0; quarter < 4; ++quarter)
        if (lit[quarter] >= HalfOfQuarter) index |= 8 >> quarter;
    return quadrantBlocks[index];
}

char32_t shownGlyph(const ScreenModel& model, uint8_t ch) {
    return model.glyphLoaded[ch] ? quadrantGlyph(model.glyphs[ch]) : cp437Unicode[ch];
}

}  // namespace zelo
