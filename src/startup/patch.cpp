// The patch area: the four slots as the binder finds them in the executable file. The slots are volatile so that every read
// goes to the bytes in the file, which the binder may have rewritten, never to a folded copy.
#include "startup/patch.h"

#include <cstddef>

// Each slot is spelled out character by character: a string literal of the same text could
// leave a second copy of the slot's shape in the file, and the binder needs exactly one.
extern "C" {
__attribute__((used)) volatile const char zeloNameSlot[16] = {
    '<', '0', '>', '=', '<', '<', 'G', 'A', 'Z', 'E', 'B', 'O', '0', '1', '>', '>'};
__attribute__((used)) volatile const char zeloTitleSlot[38] = {
    '<', '1', '>', '=', '<', '<', 'T', 'e', 'x', 't', ' ', 'f', 'i', 'l', 'e', ' ', 'v', 'i', 'e',
    'w', 'e', 'r', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '>', '>', '>'};
__attribute__((used)) volatile const char zeloDateSlot[22] = {
    '<', '2', '>', '=', '<', '<', '0', '1', '/', '0', '1',
    '/', '1', '9', ' ', '0', '1', ':', '1', '3', '>', '>'};
__attribute__((used)) volatile const char zeloOptionSlot[33] = {
    '>', '>', '>', '>', '/', '-', 'M', 'O', 'N', 'O', ' ', '/', 'P', 'L', 'P', 'T', '1',
    ':', ' ', '/', 'D', 'O', 'S', ' ', '.', ' ', '*', '*', '*', '<', '<', '<', '<'};
}

namespace zelo {

namespace {

template <size_t N>
Text readSlot(volatile const char (&slot)[N]) {
    Text text(N, ' ');
    for (size_t i = 0; i < N; ++i) text[i] = slot[i];
    return text;
}

// The fields of the title and date slots above, kept in step with them (a test holds them so).
// Only the fields: the slots' whole shape must stand in the file once.
const char* const BuiltTitle = "Text file viewer             >";
const char* const BuiltDate = "01/01/19 01:13";

}  // namespace

bool slotsAsBuilt(const Text& titleSlot, const Text& dateSlot) {
    return slotTitle(titleSlot) == BuiltTitle && slotTitle(dateSlot) == BuiltDate;
}

PatchArea patchArea() {
    return PatchArea{readSlot(zeloNameSlot), readSlot(zeloTitleSlot), readSlot(zeloDateSlot),
                     readSlot(zeloOptionSlot)};
}

}  // namespace zelo
