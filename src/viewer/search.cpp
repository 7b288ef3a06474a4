// The text search: the new-search prompt, F3 and F9, and FINDTEXT, which reads the document
// channel itself in blocks of at most SearchBlock bytes cut at line ends, so that a plain
// substring search never loses an occurrence at a block border. Only this file writes the
// search fields of viewState.
#include "viewer/search.h"

#include <algorithm>

#include "dialogs/editline.h"
#include "document/lines.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/console.h"
#include "dialogs/waitkey.h"
#include "shared/viewstate.h"
#include "shared/texts.h"
#include "shared/settings.h"

namespace zelo {

namespace {

constexpr int16_t SearchFieldColumn = 35;
constexpr int16_t SearchFieldWidth = 20;
constexpr int16_t NotFoundTenths = 20;
constexpr int32_t ForwardMark = 16;    // right-pointing triangle
constexpr int32_t BackwardMark = 17;   // left-pointing triangle
constexpr int32_t LargestColumn = INT16_MAX;   // foundColumn and leftColumn are 16-bit


// The bytes of text positions first .. first + count - 1, read with one seek and one read.
Text readTextBytes(int32_t first, int32_t count) {
    FSEEK(DocumentChannel, documentSource.basePos + first);
    return FGETN(DocumentChannel, count);
}

int32_t textLength() {
    return std::max(0, FSIZE(DocumentChannel) - documentSource.basePos);
}

// A match: its file position and the bounds of the line lookup.
struct SearchHit {
    int32_t position = 0;   // 0: not found
    int16_t lo = 1;
    int16_t hi = 1;
};

// The mark is written straight into the cells and shown at once, so it is seen while a long
// search runs; the redraw that follows the search overwrites it.
void showProgressMark(int32_t start) {
    int16_t attr = static_cast<int16_t>((colorScheme.barAttr + 128) % 256);
    FASTPUT(CHARTEXT(start > 0 ? ForwardMark : BackwardMark), promptRow(), ScreenColumns, attr, 0, 1);
    terminalPresent();
}

int32_t firstOccurrence(const Text& block, const Text& text) {
    return TEXTPOS(block, text);
}

int32_t lastOccurrence(const Text& block, const Text& text) {
    int32_t position = 0;
    RINSTR(block, text, position);
    return position;
}

int32_t lastLineEnd(const Text& block) { return lastOccurrence(block, crText); }
int32_t firstLineEnd(const Text& block) { return TEXTPOS(block, crText); }

// From text position start to the end of the file; the first occurrence.
SearchHit searchForward(const Text& text, int32_t start, bool foldCase) {
    int32_t pos = start;
    int32_t remaining = std::max(0, textLength() - start + 1);
    for (;;) {
        int32_t n = std::min(remaining, SearchBlock);
        if (n == 0) return {};
        Text block = readTextBytes(pos, n);
        int32_t next = pos + n;
        if (n < remaining) {
            // The bytes behind the last CR start the next block; a block without any CR is
            // searched whole and the next one starts right behind it.
            int32_t r = lastLineEnd(block);
            if (r > 0) {
                block.resize(static_cast<size_t>(r - 1));
                next = pos + r;
                remaining -= r;
            } else {
                remaining -= n;
            }
        } else {
            remaining = 0;
        }
        if (foldCase) block = UPPERTXT(block);
        int32_t m = firstOccurrence(block, text);
        if (m > 0) {
            int16_t lo = start == 1 ? 1 : viewState.foundLine;
            return {documentSource.basePos + pos + m - 1, lo, lineIndex.lineCount};
        }
        if (remaining == 0) return {};
        pos = next;
    }
}

// From text position 1 to text position -start; the last occurrence wholly in that range.
// Bytes behind the last CR belong to no line, so they never hide an occurrence before them.
SearchHit searchBackward(const Text& text, int32_t start, bool foldCase) {
    int32_t lastEnd = lineIndex.entries[lineIndex.lineCount] - documentSource.basePos;
    int32_t end = std::min({-start, textLength(), lastEnd});
    int32_t remaining = std::max(0, end);
    for (;;) {
        int32_t n = std::min(remaining, SearchBlock);
        if (n == 0) return {};   // an empty document has no text to read
        Text block = readTextBytes(end - n + 1, n);
        int32_t kept = 0;       // bytes of the block before the kept ones
        int32_t nextEnd = end - n;
        if (n < remaining) {
            // The bytes before the first CR end the next block; a block without any CR is
            // searched whole and the next one ends right before it.
            int32_t c = firstLineEnd(block);
            if (c > 0) {
                kept = c;
                block.erase(0, static_cast<size_t>(c));
                nextEnd = end - n + c - 1;
                remaining -= n - c + 1;
            } else {
                remaining -= n;
            }
        } else {
            remaining = 0;
        }
        if (foldCase) block = UPPERTXT(block);
        int32_t m = lastOccurrence(block, text);
        if (m > 0) {
            return {documentSource.basePos + end - n + kept + m, 1, viewState.foundLine};
        }
        if (remaining == 0) return {};
        end = nextEnd;
    }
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

}  // namespace

void FINDTEXT(const Text& text, int32_t start, bool foldCase) {
    showProgressMark(start);
    SearchHit hit = start > 0 ? searchForward(text, start, foldCase)
                              : searchBackward(text, start, foldCase);
    int16_t line = hit.position > 0 ? lineOfPosition(hit.position, hit.lo, hit.hi) : 0;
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
        viewState.searchText = UPPERTXT(answer);
        viewState.searchPos = 1;
        viewState.foundLine = 1;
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

void searchAgainBackward() {
    if (viewState.searchText.empty()) {
        BEEP();
        return;
    }
    FINDTEXT(viewState.searchText, -(viewState.searchPos + 1), true);
}

}  // namespace zelo
