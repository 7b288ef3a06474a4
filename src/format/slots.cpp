// The readers of the patch area's slots: each strips its slot's markers by position. The copy
// reads its own slots with them, the binder the slots of the program it rewrites.
#include "format/slots.h"

namespace zelo {

namespace {

// The field of a slot: the characters from `skip` + 1 on, as many as the slot's length less 8.
Text slotField(const Text& slot, size_t skip) {
    if (slot.size() < 8 || slot.size() < skip) return Text();
    return slot.substr(skip, slot.size() - 8);
}

}  // namespace

Text slotProgramName(const Text& nameSlot) { return STRIPL(STRIPR(slotField(nameSlot, 6))); }

Text slotTitle(const Text& slot) { return STRIPR(slotField(slot, 6)); }

Text slotOptions(const Text& optionSlot) { return slotField(optionSlot, 4); }

}  // namespace zelo
