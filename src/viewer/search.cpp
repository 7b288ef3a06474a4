// The text search: the new-search prompt, F3 and F9, and FINDTEXT, which reads the document
// channel itself and searches it in blocks of at most SearchBlock bytes cut at line ends, so
// that no occurrence is lost at a block border. The blocks are cut out of large read windows,
// and each is scanned sixteen bytes at a time for the places where the text's first and last
// characters stand; only those are compared whole, through the fold table. Only this file
// writes the search fields of viewState.
#include "viewer/search.h"

#include <string.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "dialogs/editline.h"
#include "dialogs/waitkey.h"
#include "document/lines.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "shared/viewstate.h"

namespace zelo {

namespace {

constexpr int16_t SearchFieldColumn = 35;
constexpr int16_t SearchFieldWidth = 20;
constexpr int16_t NotFoundTenths = 20;
constexpr int32_t ForwardMark = 16;           // right-pointing triangle
constexpr int32_t BackwardMark = 17;          // left-pointing triangle
constexpr int32_t LargestColumn = INT16_MAX;  // foundColumn and leftColumn are 16-bit

// The fold of every byte: UPPERTXT's table when the case is ignored, else the byte itself.
struct FoldTables {
    uint8_t upper[256];
    uint8_t same[256];
};

const FoldTables& foldTables() {
    static const FoldTables tables = [] {
        FoldTables t{};
        for (int b = 0; b < 256; ++b) {
            t.upper[b] = upperByte(static_cast<uint8_t>(b));
            t.same[b] = static_cast<uint8_t>(b);
        }
        return t;
    }();
    return tables;
}

// The bytes that fold to c; false when there are more than MaxForms of them.
bool formsOf(const uint8_t* fold, uint8_t c, uint8_t (&forms)[MaxForms], int& count) {
    count = 0;
    for (int b = 0; b < 256; ++b) {
        if (fold[b] != c) continue;
        if (count == MaxForms) return false;
        forms[count++] = static_cast<uint8_t>(b);
    }
    // The unused slots repeat a form, so the scan compares with all of them alike.
    for (int k = count; k < MaxForms && count > 0; ++k) forms[k] = forms[0];
    return true;
}

// ---- the scan

// Sixteen bytes side by side. The vector extension keeps the scan free of one machine's
// instructions: the compiler gives each its own. The steps of the scan's inner loop are
// inlined into it, so that the forms stay in vector registers.
typedef uint8_t Lanes __attribute__((vector_size(16)));
constexpr int32_t LaneCount = sizeof(Lanes);

[[gnu::always_inline]] inline Lanes lanesAt(const uint8_t* bytes) {
    Lanes lanes;
    std::memcpy(&lanes, bytes, sizeof lanes);
    return lanes;
}

Lanes lanesOf(uint8_t byte) {
    Lanes lanes;
    for (int k = 0; k < LaneCount; ++k) lanes[k] = byte;
    return lanes;
}

struct LaneForms {
    Lanes form[MaxForms];
};

LaneForms laneForms(const uint8_t (&forms)[MaxForms]) {
    LaneForms lanes;
    for (int k = 0; k < MaxForms; ++k) lanes.form[k] = lanesOf(forms[k]);
    return lanes;
}

// 1 in each lane whose byte is one of the forms, else 0.
[[gnu::always_inline]] inline Lanes lanesMatching(Lanes bytes, const LaneForms& forms) {
    auto hit = (bytes == forms.form[0]) | (bytes == forms.form[1]) | (bytes == forms.form[2]);
    return reinterpret_cast<Lanes>(hit) & 1;
}

// The candidates of the sixteen places from bytes on, as the two halves of a bit set in
// which place k is bit 8 * (k mod 8) of half k / 8: the first and the last character of the
// text both stand where it would.
struct Candidates {
    uint64_t half[2];
};

[[gnu::always_inline]] inline Candidates candidatesAt(const uint8_t* bytes, int32_t lastOffset,
                                                      const LaneForms& first,
                                                      const LaneForms& last) {
    Lanes hit =
        lanesMatching(lanesAt(bytes), first) & lanesMatching(lanesAt(bytes + lastOffset), last);
    Candidates c;
    std::memcpy(c.half, &hit, sizeof c.half);
    if constexpr (std::endian::native == std::endian::big)
        for (uint64_t& half : c.half) half = __builtin_bswap64(half);
    return c;
}

bool matchesAt(const SearchPattern& p, const uint8_t* bytes) {
    for (size_t k = 0; k < p.text.size(); ++k)
        if (p.fold[bytes[k]] != static_cast<uint8_t>(p.text[k])) return false;
    return true;
}

// The first candidate from place `from` on (places from .. from + 15) that matches whole; -1.
int32_t firstMatchIn(const SearchPattern& p, const uint8_t* bytes, int32_t from, Candidates c) {
    for (int h = 0; h < 2; ++h) {
        for (uint64_t bits = c.half[h]; bits != 0; bits &= bits - 1) {
            int32_t place = from + 8 * h + std::countr_zero(bits) / 8;
            if (matchesAt(p, bytes + place)) return place;
        }
    }
    return -1;
}

// The last one, from place from + 15 down.
int32_t lastMatchIn(const SearchPattern& p, const uint8_t* bytes, int32_t from, Candidates c) {
    for (int h = 1; h >= 0; --h) {
        for (uint64_t bits = c.half[h]; bits != 0;) {
            int top = 63 - std::countl_zero(bits);
            bits &= ~(uint64_t{1} << top);
            int32_t place = from + 8 * h + top / 8;
            if (matchesAt(p, bytes + place)) return place;
        }
    }
    return -1;
}

const uint8_t* asBytes(const char* bytes) { return reinterpret_cast<const uint8_t*>(bytes); }

// ---- blocks out of the window

// The bytes of text positions first .. first + count - 1, read into the window when it does
// not hold them: a forward search reads ahead from the block on, a backward one back from the
// block's last byte, so the blocks that follow are in the window too.
const char* windowBlock(SearchWindow& window, int32_t first, int32_t count, bool forward) {
    int32_t held = static_cast<int32_t>(window.bytes.size());
    if (first >= window.first && first - window.first + count <= held)
        return window.bytes.data() + (first - window.first);
    int32_t capacity = std::max(window.capacity, SearchBlock);
    int32_t last = first + count - 1;
    int32_t from = forward ? first : std::max(1, last - capacity + 1);
    int32_t size = forward ? std::min(capacity, window.textLength - from + 1) : last - from + 1;
    // As long as asked for even should the file end early, so the block never runs past it.
    documentBytesInto(documentSource.basePos + from, size, window.bytes);
    window.bytes.resize(static_cast<size_t>(size));
    window.first = from;
    return window.bytes.data() + (first - from);
}

int32_t textLength() { return std::max(0, documentSize() - documentSource.basePos); }

// The 1-based place of the last (first) CR in the n bytes; 0 when there is none.
int32_t lastLineEnd(const char* bytes, int32_t n) {
    const void* cr = memrchr(bytes, '\r', static_cast<size_t>(n));
    return cr == nullptr ? 0 : static_cast<int32_t>(static_cast<const char*>(cr) - bytes) + 1;
}

int32_t firstLineEnd(const char* bytes, int32_t n) {
    const void* cr = std::memchr(bytes, '\r', static_cast<size_t>(n));
    return cr == nullptr ? 0 : static_cast<int32_t>(static_cast<const char*>(cr) - bytes) + 1;
}

// A block without a CR overlaps the next one by all of the text but one byte, so an
// occurrence across their border lies wholly in the next; none fits in the overlap alone.
int32_t stepPastUncut(const SearchPattern& p, int32_t n) {
    return std::max(1, n - static_cast<int32_t>(p.text.size()) + 1);
}

// A match: its file position and the bounds of the line lookup.
struct SearchHit {
    int32_t position = 0;  // 0: not found
    int16_t lo = 1;
    int16_t hi = 1;
};

// The mark is written straight into the cells and shown at once, so it is seen while a long
// search runs; the redraw that follows the search overwrites it.
void showProgressMark(int32_t start) {
    int16_t attr = static_cast<int16_t>((colorScheme.barAttr + 128) % 256);
    FASTPUT(CHARTEXT(start > 0 ? ForwardMark : BackwardMark), promptRow(), ScreenColumns, attr, 0,
            1);
    terminalPresent();
}

// The smallest line from lo to hi whose CR lies at or after the position: the line that holds
// it. 0 when no line up to hi ends there, as for a match behind the last CR of the document.
int16_t lineOfPosition(int32_t position, int16_t lo, int16_t hi) {
    lo = std::max<int16_t>(lo, 1);
    hi = std::min(hi, lineIndex.lineCount);
    if (lo > hi || lineIndex.entries[hi] < position) return 0;
    while (lo < hi) {
        int16_t mid = static_cast<int16_t>((lo + hi) / 2);
        if (lineIndex.entries[mid] < position) {
            lo = static_cast<int16_t>(mid + 1);
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The line that holds the match becomes the top line; the view scrolls right only as far as
// the match's last character needs. A match right of the largest 16-bit column has no column
// to be highlighted at: the view goes as far right as a column can reach, and foundColumn 0
// keeps another part of the line from being taken for the match.
void takeHit(const Text& text, int32_t position, int16_t line) {
    int32_t column = position - lineIndex.entries[line - 1] - 1;
    int32_t left = column + static_cast<int32_t>(text.size()) - ScreenColumns;
    viewState.foundLine = line;
    viewState.topLine = line;
    viewState.foundColumn = static_cast<int16_t>(column <= LargestColumn ? column : 0);
    viewState.leftColumn = static_cast<int16_t>(std::clamp<int32_t>(left, 1, LargestColumn));
    viewState.searchPos = position - documentSource.basePos;
}

void reportNotFound(const Text& text) {
    BEEP();
    selectBarColors();
    SETCURS(promptRow(), 1);
    FMTOUT(promptFormat, {"String " + quoteText + text + quoteText + " not found"}, false);
    WAITKEY(int16_t{NotFoundTenths});
    SETCURS(promptRow(), 1);
    FMTOUT(promptFormat, {Text(" ")}, false);
    selectTextColors();
}

// Bytes behind the last CR belong to no line, so they never hide an occurrence before them.
SearchHit findBackward(const SearchPattern& pattern, int32_t start) {
    SearchWindow window;
    window.textLength = textLength();
    int32_t lastEnd = lineIndex.entries[lineIndex.lineCount] - documentSource.basePos;
    int32_t end = std::min({-start, window.textLength, lastEnd});
    int32_t found = searchBlocksBackward(window, pattern, end);
    if (found == 0) return {};
    return {documentSource.basePos + found, 1, viewState.foundLine};
}

SearchHit findForward(const SearchPattern& pattern, int32_t start) {
    SearchWindow window;
    window.textLength = textLength();
    int32_t found = searchBlocksForward(window, pattern, start);
    if (found == 0) return {};
    int16_t lo = start == 1 ? int16_t{1} : viewState.foundLine;
    return {documentSource.basePos + found, lo, lineIndex.lineCount};
}

}  // namespace

SearchPattern searchPattern(const Text& text, bool foldCase) {
    SearchPattern p;
    p.text = text;
    p.fold = foldCase ? foldTables().upper : foldTables().same;
    if (text.empty()) return p;
    p.vectorised =
        formsOf(p.fold, static_cast<uint8_t>(text.front()), p.firstForms, p.firstCount) &&
        formsOf(p.fold, static_cast<uint8_t>(text.back()), p.lastForms, p.lastCount);
    return p;
}

int32_t patternFirst(const SearchPattern& p, const char* text, int32_t n) {
    int32_t length = static_cast<int32_t>(p.text.size());
    if (length == 0) return n > 0 ? 1 : 0;
    if (n < length) return 0;
    const uint8_t* bytes = asBytes(text);
    int32_t places = n - length + 1;  // where an occurrence can start: 0 .. places - 1
    int32_t place = 0;
    if (p.vectorised) {
        LaneForms first = laneForms(p.firstForms);
        LaneForms last = laneForms(p.lastForms);
        for (; place + LaneCount <= places; place += LaneCount) {
            Candidates c = candidatesAt(bytes + place, length - 1, first, last);
            if ((c.half[0] | c.half[1]) == 0) continue;
            int32_t found = firstMatchIn(p, bytes, place, c);
            if (found >= 0) return found + 1;
        }
    }
    for (; place < places; ++place)
        if (matchesAt(p, bytes + place)) return place + 1;
    return 0;
}

int32_t patternLast(const SearchPattern& p, const char* text, int32_t n) {
    int32_t length = static_cast<int32_t>(p.text.size());
    if (length == 0) return n > 0 ? n + 1 : 0;
    if (n < length) return 0;
    const uint8_t* bytes = asBytes(text);
    int32_t places = n - length + 1;  // the places below this one are still to look at
    if (p.vectorised) {
        LaneForms first = laneForms(p.firstForms);
        LaneForms last = laneForms(p.lastForms);
        for (; places >= LaneCount; places -= LaneCount) {
            int32_t from = places - LaneCount;
            Candidates c = candidatesAt(bytes + from, length - 1, first, last);
            if ((c.half[0] | c.half[1]) == 0) continue;
            int32_t found = lastMatchIn(p, bytes, from, c);
            if (found >= 0) return found + 1;
        }
    }
    while (places > 0)
        if (matchesAt(p, bytes + --places)) return places + 1;
    return 0;
}

// Each block ends at its last CR, unless it reaches the end of the text; the bytes behind
// that CR start the next block.
int32_t searchBlocksForward(SearchWindow& window, const SearchPattern& pattern, int32_t start) {
    int32_t pos = start;
    int32_t remaining = std::max(0, window.textLength - start + 1);
    while (remaining > 0) {
        int32_t n = std::min(remaining, SearchBlock);
        const char* block = windowBlock(window, pos, n, true);
        int32_t kept = n;
        int32_t next = pos + n;
        if (n < remaining) {
            int32_t r = lastLineEnd(block, n);
            if (r > 0) {
                kept = r - 1;
                next = pos + r;
            } else {
                next = pos + stepPastUncut(pattern, n);
            }
            remaining -= next - pos;
        } else {
            remaining = 0;
        }
        int32_t m = patternFirst(pattern, block, kept);
        if (m > 0) return pos + m - 1;
        pos = next;
    }
    return 0;
}

// Each block starts behind its first CR, unless it reaches text position 1; the bytes before
// that CR end the next block.
int32_t searchBlocksBackward(SearchWindow& window, const SearchPattern& pattern, int32_t end) {
    int32_t remaining = std::max(0, end);
    while (remaining > 0) {
        int32_t n = std::min(remaining, SearchBlock);
        int32_t first = end - n + 1;
        const char* block = windowBlock(window, first, n, false);
        int32_t skipped = 0;  // bytes of the block before the kept ones
        int32_t nextEnd = end - n;
        if (n < remaining) {
            int32_t c = firstLineEnd(block, n);
            if (c > 0) {
                skipped = c;
                nextEnd = end - n + c - 1;
            } else {
                nextEnd = end - stepPastUncut(pattern, n);
            }
            remaining = nextEnd;
        } else {
            remaining = 0;
        }
        int32_t m = patternLast(pattern, block + skipped, n - skipped);
        if (m > 0) return first + skipped + m - 1;
        end = nextEnd;
    }
    return 0;
}

void FINDTEXT(const Text& text, int32_t start, bool foldCase) {
    showProgressMark(start);
    SearchPattern pattern = searchPattern(text, foldCase);
    SearchHit hit = start > 0 ? findForward(pattern, start) : findBackward(pattern, start);
    int16_t line = hit.position > 0 ? lineOfPosition(hit.position, hit.lo, hit.hi) : int16_t{0};
    if (line == 0) {
        reportNotFound(text);
        return;
    }
    takeHit(text, hit.position, line);
}

void newSearch() {
    selectBarColors();
    SETCURS(promptRow(), 1);
    CLREOL();
    PUTTEXT("Search for what character string? ");
    Text answer = EDITLINE(SearchFieldColumn, promptRow(), Text(), SearchFieldWidth,
                           colorScheme.barFg, colorScheme.barBg);
    if (!answer.empty()) {
        // Nothing counts as found until this text is: after a miss no line is highlighted and
        // the information screen claims no find, and F3 starts again from the top.
        viewState.searchText = UPPERTXT(answer);
        viewState.searchPos = 0;
        viewState.foundLine = 0;
        viewState.foundColumn = 0;
        FINDTEXT(viewState.searchText, 1, true);
    }
    selectTextColors();
}

// Before any search there is nothing to repeat: an empty text would match everywhere.
void searchAgainForward() {
    if (viewState.searchText.empty()) {
        BEEP();
        return;
    }
    FINDTEXT(viewState.searchText, viewState.searchPos + 1, true);
}

// The last occurrence that starts before the current match: it may reach up to the byte
// before the match's own last one. Before the first position nothing can start.
void searchAgainBackward() {
    const Text& text = viewState.searchText;
    if (text.empty()) {
        BEEP();
        return;
    }
    int32_t end = viewState.searchPos + static_cast<int32_t>(text.size()) - 2;
    if (viewState.searchPos <= 1) {
        showProgressMark(-1);
        reportNotFound(text);
        return;
    }
    FINDTEXT(text, -end, true);
}

}  // namespace zelo
