// The built-in document and the logo: reading the index that travels behind the executable
// image, and the logo glyphs in the first block.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

extern Text logoText;

// Opens the running executable as channel 1, fills LineIndex and DocumentSource from the
// appended index and shows the document with VIEWDOC. A copy without appended data or with a
// damaged layout ends with FATALERR before anything is drawn.
void SELFDOC(const Text& titleSlot, const Text& dateSlot);

void LOADLOGO(const Text& addOnFile, int16_t blockNumber, Text& logo);

}  // namespace zelo
