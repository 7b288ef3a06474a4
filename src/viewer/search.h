// The text search: the new-search prompt and FINDTEXT, forward and backward in blocks cut
// at line ends, scanned for candidates a vector of bytes at a time out of large read windows.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

constexpr int32_t SearchBlock = 6000;

void FINDTEXT(const Text& text, int32_t start, bool foldCase);

// The viewer's three search commands.
void newSearch();
void searchAgainForward();
void searchAgainBackward();

// The sought text made ready for the scan: the bytes that fold to its first and to its last
// character. A place is compared whole only where both of them stand.
constexpr int MaxForms = 3;  // 'Y' is the fold of Y, y and 98h, and no byte has more
struct SearchPattern {
    Text text;                      // as sought: upper-case when the case is folded
    const uint8_t* fold = nullptr;  // UPPERTXT's table, or every byte as itself
    int firstCount = 0;             // forms of the first character: 0 when no byte folds to it
    int lastCount = 0;
    uint8_t firstForms[MaxForms] = {};
    uint8_t lastForms[MaxForms] = {};
    bool vectorised = false;  // both characters have at most MaxForms forms
};

SearchPattern searchPattern(const Text& text, bool foldCase);
// The 1-based place in the n bytes where the first (last) occurrence of the pattern's text
// starts, 0 when there is none; an empty text is found at 1 (at n + 1) of bytes that are not
// empty, as TEXTPOS and RINSTR find it.
int32_t patternFirst(const SearchPattern& pattern, const char* bytes, int32_t n);
int32_t patternLast(const SearchPattern& pattern, const char* bytes, int32_t n);

// A stretch of the document's text held for one search: text positions first onward. FINDTEXT
// refills it from the document channel in large reads; one that holds the whole text, as a
// caller may build it from memory, is never refilled.
constexpr int32_t SearchWindowSize = 64 * 1024;

struct SearchWindow {
    Text bytes;
    int32_t first = 1;                    // the text position of bytes[0]
    int32_t textLength = 0;               // the bytes of text in the document
    int32_t capacity = SearchWindowSize;  // the most one read brings in, at least a block
};

// The text position of the first occurrence at or after start, or of the last one that lies
// wholly in text positions 1 to end, searched block by block; 0 when there is none.
int32_t searchBlocksForward(SearchWindow& window, const SearchPattern& pattern, int32_t start);
int32_t searchBlocksBackward(SearchWindow& window, const SearchPattern& pattern, int32_t end);

}  // namespace zelo
