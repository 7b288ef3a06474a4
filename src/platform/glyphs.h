// The glyph a cell of the screen model shows on a display of Unicode characters: its CP437
// glyph, or for a glyph loaded by LOADGLYPH the quadrant block character nearest its bitmap.
// The terminal's presenter and the Windows console both show cells through this.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace zelo {

char32_t shownGlyph(const ScreenModel& model, uint8_t ch);
char32_t quadrantGlyph(const uint8_t bitmap[16]);

}  // namespace zelo
