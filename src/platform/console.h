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
// The next key where a command or a one-key answer is read: a character U+0080-U+00FF is Alt
// and the character less 80h there, unless the terminal has confirmed that it sends Alt as ESC
// and the key (then it is no command, as any character).
Text GETKEY();
// The same where text is typed (a prompt's field): such a character stays itself.
Text typingKey();

}  // namespace zelo
