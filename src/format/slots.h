// The patch area's slots as bytes: the readers that take a slot's field out of its markers,
// and the check of the words an option slot may hold. The copy reads its own slots through
// them and the binder those of the program it rewrites.
#pragma once

#include "bytes/bytes.h"

namespace zelo {

Text slotProgramName(const Text& nameSlot);  // trimmed both ends
Text slotTitle(const Text& slot);            // title and date: trailing blanks trimmed
Text slotOptions(const Text& optionSlot);    // nothing trimmed

// Option words as the copy's command line has them, the letters a to z upper-cased: the
// copy compares its option words exactly, so "/mono" in a slot would never be "/MONO".
Text optionSlotWords(const Text& words);

// Whether the copy takes `word` as an option when its option slot holds it: a start line,
// /P with a port, /-I, /MONO, /-MONO, /COLOR, /-COLOR, /DOS, /-DOS (each also with "-" for
// "/"), "." or a filler of "*". A file name, a list file, a help word or anything else would
// keep the copy from showing its document, or every file named on its command line.
bool isOptionSlotWord(const Text& word);

// The first word of `words`, split at blanks as the copy splits its option line, that
// isOptionSlotWord refuses; "" when it refuses none.
Text refusedOptionSlotWord(const Text& words);

}  // namespace zelo
