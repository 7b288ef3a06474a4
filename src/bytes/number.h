// Reading a number out of text: what the viewer's number operation gives and the binder's check
// of an option slot's start lines takes. Cannot fail: text without a number reads as 0.
#pragma once

#include "bytes/bytes.h"

namespace zelo {

// The value of the number `text` begins with (after blanks, tabs and line feeds), reading
// no more than the first 128 characters; 0 for text without one, never a negative zero.
double textNumber(const Text& text);

}  // namespace zelo
