// The patch area: the four slots as the binder finds them in the executable file, and the
// readers that strip their markers by position. The slots are volatile so that every read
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
    '<', '2', '>', '=', '<', '<', '0', '1', '/', '0', '1', '/', '1', '9', ' ', '0', '1', ':', '1',
    '3', '>', '>'};
__attribute__((used)) volatile const char zeloOptionSlot[33] = {
    '>', '>', '>', '>', '/', '-', 'M', 'O', 'N', 'O', ' ', '/', 'P', 'L', 'P', 'T', '1', ':', ' ',
    '/', 'D', 'O', 'S', ' ', '.', ' ', '*', '*', '*', '<', '<', '<', '<'};
}

namespace zelo {

namespace {

template <size_t N>
Text readSlot(volatile const char (&slot)[N]) {
    Text text(N, ' ');
    for (size_t i = 0; i < N; ++i) text[i] = slot[i];
    return text;
}

// The field of a slot: the characters from `skip` + 1 on, as many as the slot's length less 8.
Text slotField(const Text& slot, size_t skip) {
    if (slot.size() < 8 || slot.size() < skip) return Text();
    return slot.substr(skip, slot.size() - 8);
}

Text trimRight(Text text) {
    size_t end = text.find_last_not_of(' ');
    text.erase(end == Text::npos ? 0 : end + 1);
    return text;
}

Text trimLeft(Text text) {
    size_t start = text.find_first_not_of(' ');
    text.erase(0, start == Text::npos ? text.size() : start);
    return text;
}

}  // namespace

PatchArea patchArea() {
    return PatchArea{readSlot(zeloNameSlot), readSlot(zeloTitleSlot), readSlot(zeloDateSlot),
                     readSlot(zeloOptionSlot)};
}

Text slotProgramName(const Text& nameSlot) { return trimLeft(trimRight(slotField(nameSlot, 6))); }

Text slotTitle(const Text& slot) { return trimRight(slotField(slot, 6)); }

Text slotOptions(const Text& optionSlot) { return slotField(optionSlot, 4); }

}  // namespace zelo
