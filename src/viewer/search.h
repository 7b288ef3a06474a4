// The text search: the new-search prompt and FINDTEXT, forward and backward in blocks cut
// at line ends.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

constexpr int32_t SearchBlock = 6000;

void FINDTEXT(const Text& text, int32_t start, bool foldCase);

// The viewer's three search commands.
void newSearch();
void searchAgainForward();
void searchAgainBackward();

}  // namespace zelo
