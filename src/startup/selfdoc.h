// SELFDOC, the built-in document: the copy's own document opened and shown, or the file the
// plain program was given.
#pragma once

#include "platform/text.h"

namespace zelo {

// Takes the title and the date from their slots, opens the document bound behind the running
// image and shows it with VIEWDOC from the start line of the options. The plain program given
// a file name shows that file instead, with its own name and date; one it cannot show ends
// the run with a one-line message and exit code 1.
void SELFDOC(const Text& titleSlot, const Text& dateSlot);

}  // namespace zelo
