// The one-line prompt editor with its block cursor.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

Text EDITLINE(int16_t column, int16_t row, const Text& initialText, int16_t width, int16_t fg,
              int16_t bg);
void DRAWCURS(int16_t column, int16_t row, int16_t fg, int16_t bg);

}  // namespace zelo
