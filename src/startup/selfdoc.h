// SELFDOC, the built-in document: the copy's own document opened and shown.
#pragma once

#include "platform/text.h"

namespace zelo {

// Takes the title and the date from their slots, opens the document bound behind the running
// image and shows it with VIEWDOC from the start line of the options.
void SELFDOC(const Text& titleSlot, const Text& dateSlot);

}  // namespace zelo
