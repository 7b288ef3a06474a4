// The readers of the patch area's slots: each strips its slot's markers by position. The copy
// reads its own slots with them, the binder the slots of the program it rewrites, and the
// binder checks every option word it stores against the rules the copy reads them by.
#include "format/slots.h"

#include <algorithm>
#include <iterator>

#include "bytes/number.h"

namespace zelo {

namespace {

// The field of a slot: the characters from `skip` + 1 on, as many as the slot's length less 8.
Text slotField(const Text& slot, size_t skip) {
    if (slot.size() < 8 || slot.size() < skip) return Text();
    return slot.substr(skip, slot.size() - 8);
}

// The switches the copy compares whole, after a leading "-" became "/".
const char* const switchWords[] = {".",       "/MONO", "/-MONO", "/COLOR",
                                   "/-COLOR", "/-I",   "/DOS",   "/-DOS"};

// As the copy reads a word: a leading "-" stands for "/".
Text asRead(Text word) {
    if (!word.empty() && word[0] == '-') word[0] = '/';
    return word;
}

// The words the copy skips: empty, or only "*" (the filler at the end of the built slot).
bool isFiller(const Text& word) { return word.find_first_not_of('*') == Text::npos; }

// "/" and a number above 0: the line shown at the top (/25, /2.5, /12X all are).
bool isStartLine(const Text& word) { return word[0] == '/' && textNumber(word.substr(1)) > 0; }

}  // namespace

Text slotProgramName(const Text& nameSlot) { return STRIPL(STRIPR(slotField(nameSlot, 6))); }

Text slotTitle(const Text& slot) { return STRIPR(slotField(slot, 6)); }

Text slotOptions(const Text& optionSlot) { return slotField(optionSlot, 4); }

Text optionSlotWords(const Text& words) {
    Text upper = words;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool isOptionSlotWord(const Text& typed) {
    Text word = asRead(typed);
    if (isFiller(word)) return true;
    // "/P" with whatever follows is the printer port, even "/P5".
    if (word.compare(0, 2, "/P") == 0 || isStartLine(word)) return true;
    return std::find(std::begin(switchWords), std::end(switchWords), word) != std::end(switchWords);
}

Text refusedOptionSlotWord(const Text& words) {
    size_t at = 0;
    while (at < words.size()) {
        size_t end = std::min(words.find(' ', at), words.size());
        Text word = words.substr(at, end - at);
        if (!isOptionSlotWord(word)) return word;
        at = end + 1;
    }
    return Text();
}

}  // namespace zelo
