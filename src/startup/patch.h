// The patch area: four fixed-length text slots inside the executable that the binder
// rewrites in place (the copy's name, the title, the date, the default options). Their
// readers are the format's (format/slots.h).
#pragma once

#include "format/slots.h"

namespace zelo {

struct PatchArea {
    Text nameSlot;    // 16 characters: "<0>=<<" 8 ">>"
    Text titleSlot;   // 38: "<1>=<<" 30 ">>"
    Text dateSlot;    // 22: "<2>=<<" 14 ">>"
    Text optionSlot;  // 33: ">>>>" 25 "<<<<"
};

// The slots as they stand in the running executable (read at run time, never constant-folded).
PatchArea patchArea();

// True while the title and date slots hold what the build put there: no binder has written
// this program, so with nothing behind its image it is the plain program, not a copy that
// lost its document.
bool slotsAsBuilt(const Text& titleSlot, const Text& dateSlot);

}  // namespace zelo
