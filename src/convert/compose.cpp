// Canonical composition's look-ups over the generated tables: a character's combining class,
// its decomposition, and the character a pair composes to, Hangul syllables by their rule.
#include <algorithm>

#include "convert/unicode_tables.h"

namespace zelo {

namespace {

// Below these no character has a class, a decomposition, or is the second of a pair.
constexpr uint32_t FirstCombining = 0x300;
constexpr uint32_t FirstDecomposed = 0xC0;

// Hangul syllables: leading consonant, vowel and trailing consonant make the syllable.
constexpr uint32_t HangulBase = 0xAC00, LeadBase = 0x1100, VowelBase = 0x1161, TrailBase = 0x11A7;
constexpr uint32_t Leads = 19, Vowels = 21, Trails = 28, Syllables = Leads * Vowels * Trails;

// The syllable two characters make, or 0. 1112 and 1161 give AC00 + (18 * 21 + 0) * 28 = D558;
// that with 11AB gives D558 + 4 = D55C.
uint32_t hangulPair(uint32_t first, uint32_t second) {
    if (first >= LeadBase && first < LeadBase + Leads && second >= VowelBase &&
        second < VowelBase + Vowels)
        return HangulBase + ((first - LeadBase) * Vowels + (second - VowelBase)) * Trails;
    // Each lead and vowel owns 28 consecutive codes, the first without a trailing consonant; a
    // remainder other than 0 means one is there already.
    bool withoutTrail =
        first >= HangulBase && first < HangulBase + Syllables && (first - HangulBase) % Trails == 0;
    // TrailBase itself is excluded, as its offset 0 stands for no trailing consonant.
    if (withoutTrail && second > TrailBase && second < TrailBase + Trails)
        return first + (second - TrailBase);
    return 0;
}

}  // namespace

uint8_t combiningClassOf(uint32_t c) {
    if (c < FirstCombining) return 0;
    const CombiningRun* end = combiningRuns + combiningRunCount;
    // Finds the first run that begins after c, so only the run before it can hold c. The runs must
    // be sorted and must not overlap.
    const CombiningRun* at =
        std::upper_bound(combiningRuns, end, c,
                         [](uint32_t code, const CombiningRun& run) { return code < run.first; });
    if (at == combiningRuns) return 0;
    --at;
    // c may lie in the gap after that run.
    return c <= at->last ? at->combiningClass : 0;
}

void appendDecomposed(uint32_t c, std::vector<uint32_t>& out) {
    if (c < FirstDecomposed) {
        out.push_back(c);
        return;
    }
    const Decomposition* end = canonicalDecompositions + decompositionCount;
    const Decomposition* at = std::lower_bound(
        canonicalDecompositions, end, c,
        [](const Decomposition& entry, uint32_t code) { return entry.codePoint < code; });
    if (at == end || at->codePoint != c) {
        out.push_back(c);
        return;
    }
    // An entry is one step, and its parts may have entries of their own, so both are taken apart
    // in turn, first before second to keep the order. The recursion ends only if no entry leads
    // back to itself. A second of 0 marks a single replacement.
    appendDecomposed(at->first, out);
    if (at->second != 0) appendDecomposed(at->second, out);
}

uint32_t composedPair(uint32_t first, uint32_t second) {
    if (second < FirstCombining) return 0;
    if (uint32_t syllable = hangulPair(first, second)) return syllable;
    const Composition* end = canonicalCompositions + compositionCount;
    // The table must be sorted by first, then by second, as this comparison is.
    const Composition* at =
        std::lower_bound(canonicalCompositions, end, std::pair(first, second),
                         [](const Composition& entry, std::pair<uint32_t, uint32_t> pair) {
                             return entry.first != pair.first ? entry.first < pair.first
                                                              : entry.second < pair.second;
                         });
    // The search stops at the nearest entry not below the pair, so both halves are checked.
    return at != end && at->first == first && at->second == second ? at->composite : 0;
}

// True for a character that may compose with the one before it though it is no mark; standsAlone
// refuses such characters, which keeps them on the composing path.
bool joinsBefore(uint32_t c) {
    if (c >= VowelBase && c < VowelBase + Vowels) return true;
    if (c > TrailBase && c < TrailBase + Trails) return true;
    return std::binary_search(joiningStarters, joiningStarters + joiningStarterCount, c);
}

}  // namespace zelo
