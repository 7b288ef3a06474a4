// The characters' names that tunezelo's warnings use, and which characters a message may show
// as they are: tables generated from the host's Unicode data (tools/unitables), each name as
// numbered words, Hangul syllables named by their rule.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelo::tunezelo {

struct NamedCharacter {
    uint32_t codePoint;
    uint32_t firstPart;  // in nameParts
};

struct CodeRun {
    uint32_t first;
    uint32_t last;
};

// The words, each ended by a NUL, and where each begins.
extern const char nameWords[];
extern const uint32_t nameWordAt[];
// Sorted by code point.
extern const NamedCharacter namedCharacters[];
extern const size_t namedCharacterCount;
// The words of the names one after the other; the high bit marks a name's last word.
extern const uint16_t nameParts[];
extern const CodeRun shownCharacters[];
extern const size_t shownRunCount;

}  // namespace zelo::tunezelo
