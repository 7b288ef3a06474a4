// What a character CP437 lacks is written as, from the generated table: blanks for the many
// kinds of space, nothing for characters that show nothing, the nearest glyph or an ASCII
// spelling for punctuation, symbols, bullets and arrows, and for letters with accents and other
// compatibility forms whatever their decomposition comes to in CP437 (tools/unitables).
#include <algorithm>

#include "convert/convert.h"
#include "convert/unicode_tables.h"

namespace zelo {

int32_t lookAlikeRunOf(uint32_t c) {
    const LookAlikeRun* end = lookAlikeRuns + lookAlikeRunCount;
    const LookAlikeRun* at =
        std::upper_bound(lookAlikeRuns, end, c,
                         [](uint32_t code, const LookAlikeRun& run) { return code < run.first; });
    if (at == lookAlikeRuns) return -1;
    --at;
    return c <= at->last ? static_cast<int32_t>(at - lookAlikeRuns) : -1;
}

bool cp437LookAlike(uint32_t c, Text& form) {
    if (c < 0x80) {
        form = Text(1, static_cast<char>(c));
        return true;
    }
    int32_t run = lookAlikeRunOf(c);
    if (run < 0) return false;
    const LookAlikeRun& found = lookAlikeRuns[run];
    form.assign(lookAlikeForms + found.formAt, found.formLength);
    return true;
}

}  // namespace zelo
