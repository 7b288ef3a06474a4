// The Unicode data the conversion carries, as tables generated from the host's Unicode data
// (tools/unitables): each character's CP437 look-alike, and the canonical combining classes,
// decompositions and compositions that composing letters with their accents needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelo {

// The code points first to last (all 80h or above) look alike to lookAlikeForms[formAt], of
// formLength bytes (0: the characters show nothing). Sorted, without overlaps; a character in
// no run has no look-alike.
struct LookAlikeRun {
    uint32_t first;
    uint32_t last;
    uint16_t formAt;
    uint8_t formLength;
};

struct CombiningRun {
    uint32_t first;
    uint32_t last;
    uint8_t combiningClass;
};

// One step of canonical decomposition: the character, then one or two (second 0) characters.
struct Decomposition {
    uint32_t codePoint;
    uint32_t first;
    uint32_t second;
};

// The pairs canonical composition joins (composition exclusions left out), sorted by pair.
struct Composition {
    uint32_t first;
    uint32_t second;
    uint32_t composite;
};

extern const char lookAlikeForms[];
extern const LookAlikeRun lookAlikeRuns[];
extern const size_t lookAlikeRunCount;
extern const CombiningRun combiningRuns[];
extern const size_t combiningRunCount;
extern const Decomposition canonicalDecompositions[];
extern const size_t decompositionCount;
extern const Composition canonicalCompositions[];
extern const size_t compositionCount;
// The characters of class 0 that composition joins to the one before them (Hangul vowels and
// trailing consonants by their rule besides), sorted.
extern const uint32_t joiningStarters[];
extern const size_t joiningStarterCount;

// ---- Look-ups in them (compose.cpp, lookalike.cpp) -------------------------------------------

// The run of lookAlikeRuns that holds `codePoint`, or -1.
int32_t lookAlikeRunOf(uint32_t codePoint);

uint8_t combiningClassOf(uint32_t codePoint);

// Appends the canonical decomposition of `codePoint` (itself when it has none).
void appendDecomposed(uint32_t codePoint, std::vector<uint32_t>& out);

// The character canonical composition makes of the pair, or 0.
uint32_t composedPair(uint32_t first, uint32_t second);

// Whether a character of class 0 may join the one before it.
bool joinsBefore(uint32_t codePoint);

}  // namespace zelo
