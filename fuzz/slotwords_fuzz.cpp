// The binder's check of an option slot's words against the copy's own reading of them: a word
// the check takes must be an option to LOADOPTS (no file name, no usage text), and a word it
// refuses must be one the copy takes for a file name, a list file or its help. The input is
// one word, as the binder would store it (upper-cased), read as the command tail.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "document/lines.h"
#include "format/slots.h"
#include "fuzz_support.h"
#include "options_support.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "startup/options.h"

namespace {

using namespace zelo;

void setUp() { fuzz::setUpOptionReading("slotwords"); }

// What the copy made of the word: an option, or a file name, list file or help word.
bool copyTakesAsOption(const std::string& word) {
    dosMapping.arguments.clear();
    dosMapping.args = word;
    try {
        LOADOPTS();
    } catch (const RunEnded&) {
        return false;  // the usage text: a help word
    }
    return startupOptions.fileSpec.empty() && word[0] != '@';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    // One word as the command tail carries it: no blank, no end of the tail, upper case, and
    // short enough for an option slot.
    std::string word = optionSlotWords(fuzz::textOf(data, size).substr(0, 25));
    if (word.empty() || word.find_first_of(std::string(" \r\0", 3)) != std::string::npos) return 0;
    const std::set<int> descriptors = fuzz::openDescriptors();
    SETEXIT(0);
    bool taken = copyTakesAsOption(word);
    fuzz::require(isOptionSlotWord(word) == taken, "the binder reads a slot word as the copy does");
    FCLOSE();
    fuzz::closeDescriptorsBut(descriptors);
    return 0;
}
