// The patch area's slots as bytes: the readers that take a slot's field out of its markers.
// The copy reads its own slots through them and the binder those of the program it rewrites.
#pragma once

#include "bytes/bytes.h"

namespace zelo {

Text slotProgramName(const Text& nameSlot);  // trimmed both ends
Text slotTitle(const Text& slot);            // title and date: trailing blanks trimmed
Text slotOptions(const Text& optionSlot);    // nothing trimmed

}  // namespace zelo
