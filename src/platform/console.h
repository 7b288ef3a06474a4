// The screen operations that reach past the model: output through the cursor (which also
// feeds the plain line output when there is no screen), the adapter answers and GETKEY.
#pragma once

#include <cstdint>

#include "platform/screen.h"
#include "platform/text.h"

namespace zelo {

void PUTTEXT(const Text& text);
void PUTLINE(const Text& text);
int16_t HASEGA();
int16_t HASVGA();
Text GETKEY();

}  // namespace zelo
