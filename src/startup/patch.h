// The patch area: four fixed-length text slots inside the executable that the binder
// rewrites in place (the copy's name, the title, the date, the default options), and the
// readers that strip their markers.
#pragma once

#include "platform/text.h"

namespace zelo {

struct PatchArea {
    Text nameSlot;     // 16 characters: "<0>=<<" 8 ">>"
    Text titleSlot;    // 38: "<1>=<<" 30 ">>"
    Text dateSlot;     // 22: "<2>=<<" 14 ">>"
    Text optionSlot;   // 33: ">>>>" 25 "<<<<"
};

// The slots as they stand in the running executable (read at run time, never constant-folded).
PatchArea patchArea();

Text slotProgramName(const Text& nameSlot);   // trimmed both ends
Text slotTitle(const Text& slot);             // title and date: trailing blanks trimmed
Text slotOptions(const Text& optionSlot);     // nothing trimmed

}  // namespace zelo
