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
// The screen's rows from row 1 down that the terminal shows above the screen's last row: all
// of them but the last, or fewer on a terminal with fewer rows than the screen.
int16_t rowsShownAboveLast();
Text GETKEY();

}  // namespace zelo
