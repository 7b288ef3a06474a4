// The text search on documents in temporary files behind a few bytes of something else: block
// borders in both directions, the line and column of a hit, the sideways scroll, overlapping
// matches, case folding, the prompt, and what a miss leaves behind.
#include "viewer/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../fixtures/document_file.h"
#include "../fixtures/screen_rows.h"
#include "../fixtures/temp_drive.h"
#include "document/lines.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "shared/viewstate.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;
using fixture::rowCells;
using fixture::typeKeys;

constexpr int16_t PromptRow = 25;

// Where the view and the search fields stand.
struct Place {
    int16_t topLine;
    int16_t foundLine;
    int16_t foundColumn;
    int16_t leftColumn;
    bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << "{top " << p.topLine << ", found line " << p.foundLine << " column "
               << p.foundColumn << ", left " << p.leftColumn << "}";
}

Place place() {
    return {viewState.topLine, viewState.foundLine, viewState.foundColumn, viewState.leftColumn};
}

// A hit on line, column with the view scrolled to left.
Place hit(int16_t line, int16_t column, int16_t left = 1) { return {line, line, column, left}; }

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (lineIndex.entries == nullptr) allocateLineIndex();
        SETROWS(25);
        viewState = ViewState{};
        colorScheme = ColorScheme{};
        mouse = MouseState{};
        screen.pendingKeys.clear();
        quoteText = "\"";
        escText = "\x1b";
        promptFormat = "\\" + BLANKS(78) + "\\";
        SETCOLOR(15, 0);
        CLRSCRN();
    }
    void TearDown() override { FCLOSE(); }

    // The text behind prefix. The default prefix ends in most of a needle, so a search that
    // reads before the text would find one across the border.
    void openText(const std::string& text, const std::string& prefix = "MZ..NEEDL") {
        fixture::openDocumentFile(dir, prefix, text);
    }
    void openLines(const std::vector<std::string>& lines) {
        openText(fixture::crLfText(lines) + "\x1a");
    }

    // A miss waits for a key or a click; a click already made ends the wait at once.
    void clickAhead() {
        viewState.mouseButtons = 2;
        mouse.leftPresses = 1;
    }
    void find(const std::string& text, int32_t start) {
        clickAhead();
        FINDTEXT(text, start, true);
    }
    void again() {
        clickAhead();
        searchAgainForward();
    }
    void back() {
        clickAhead();
        searchAgainBackward();
    }
    int32_t lastLineEnd() {
        return lineIndex.entries[lineIndex.lineCount] - documentSource.basePos;
    }

    fixture::TempDrive drive{"search"};
    const fs::path dir = drive.root;
};

// Forward: the first block is cut at its last CR (after line 1), so the needle in line 2 is
// found in the next block, whether it lies wholly before the block's last byte or across it;
// the bytes on either side of the cut belong to one block or the other, none to neither.
TEST_F(SearchTest, ForwardFindsWhatLiesBehindTheLastLineEndOfABlock) {
    struct Case {
        const char* what;
        int16_t line, column;  // line 1 has 5990 bytes, line 2 starts at text position 5993
    };
    const Case cases[] = {
        {"inside the block, behind its last CR", 2, 2},
        {"across the block's last byte", 2, 6},
        {"first in the line behind the cut", 2, 1},
        {"last in the line before the cut", 1, 5985},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = {std::string(5990, 'a'), std::string(40, 'b'), "end"};
        lines[c.line - 1].replace(static_cast<size_t>(c.column - 1), 6, "needle");
        openLines(lines);
        find("NEEDLE", 1);
        int16_t left = static_cast<int16_t>(std::max(1, c.column + 6 - 80));
        EXPECT_EQ(place(), hit(c.line, c.column, left));
        EXPECT_EQ(viewState.searchPos, c.line == 1 ? c.column : 5992 + c.column);
        FCLOSE();
    }
}

// Backward from the last CR: the first block runs from text position 15 on and is cut at its
// first CR (the end of line 1), so the needle in line 1 is found in the next block, the one
// that reaches the text's first byte; the line behind the cut stays in the first block.
TEST_F(SearchTest, BackwardFindsWhatLiesBeforeTheFirstLineEndOfABlock) {
    struct Case {
        const char* what;
        int16_t line, column;  // line 1 is 20 characters long
    };
    const Case cases[] = {
        {"inside the block, before its first CR", 1, 15},
        {"across the block's first byte", 1, 12},
        {"at the text's first byte", 1, 1},
        {"first in the line behind the cut", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = {std::string(20, 'x'), std::string(5990, 'b')};
        lines[c.line - 1].replace(static_cast<size_t>(c.column - 1), 6, "Needle");
        openLines(lines);
        viewState.foundLine = 2;  // the lookup runs up to the line of the last match
        find("NEEDLE", -lastLineEnd());
        EXPECT_EQ(place(), hit(c.line, c.column));
        FCLOSE();
    }
}

// A text of exactly one block is searched whole, one byte more makes two; either way every
// occurrence is found in both directions, the search ends at the ends of the text, and the
// bytes before the text (ending in "NEEDL" before a line that starts with "E") are never read.
TEST_F(SearchTest, OneBlockAndOneByteMoreAreSearchedAlikeWithinTheText) {
    for (size_t size : {size_t{6000}, size_t{6001}}) {
        SCOPED_TRACE("text of " + std::to_string(size) + " bytes");
        std::string head = fixture::crLfText({"E and a needle", "filler"});
        std::string tail = fixture::crLfText({"the last needle"});
        std::string middle(size - head.size() - tail.size() - 2, 'm');
        std::string text = head + middle + "\r\n" + tail;
        ASSERT_EQ(text.size(), size);
        openText(text);
        viewState = ViewState{};
        viewState.searchText = "NEEDLE";

        find("NEEDLE", 1);
        EXPECT_EQ(place(), hit(1, 9));
        again();
        EXPECT_EQ(place(), hit(4, 10));
        int32_t beeps = screen.beepCount;
        again();
        EXPECT_EQ(place(), hit(4, 10)) << "no occurrence after the last one";
        EXPECT_EQ(screen.beepCount, beeps + 1);

        find("NEEDLE", -lastLineEnd());
        EXPECT_EQ(place(), hit(4, 10));
        back();
        EXPECT_EQ(place(), hit(1, 9));
        back();
        EXPECT_EQ(place(), hit(1, 9)) << "nothing before the text is searched";
        EXPECT_EQ(screen.beepCount, beeps + 2);
        FCLOSE();
    }
}

TEST_F(SearchTest, OverlappingOccurrencesAreFoundOneAfterTheOther) {
    openLines({"xx", "AAAA", "yy"});
    viewState.searchText = "AA";
    find("AA", 1);
    EXPECT_EQ(place(), hit(2, 1));
    again();
    EXPECT_EQ(place(), hit(2, 2));
    again();
    EXPECT_EQ(place(), hit(2, 3));
    again();
    EXPECT_EQ(place(), hit(2, 3)) << "a miss leaves everything where it was";
    EXPECT_EQ(viewState.searchPos, 7) << "line 2 starts at text position 5";
}

TEST_F(SearchTest, BackwardAgainGoesBackThroughEarlierLines) {
    openLines({"abc abc", "abc"});
    viewState.searchText = "ABC";
    find("ABC", 1);
    again();
    again();
    EXPECT_EQ(place(), hit(2, 1));
    back();
    EXPECT_EQ(place(), hit(1, 5));
    back();
    EXPECT_EQ(place(), hit(1, 1));
}

// F9 goes to the last occurrence that starts before the current match, whatever the length of
// the text: it never stays on the match or moves forward, and skips no overlapping occurrence,
// also where the occurrences start at the text's first byte.
TEST_F(SearchTest, BackwardAgainTakesTheLastOccurrenceStartingBeforeTheMatch) {
    for (int16_t line : {int16_t{2}, int16_t{1}}) {
        for (std::string text : {"A", "AA", "AAA", "AAAA"}) {
            SCOPED_TRACE("text " + text + " in line " + std::to_string(line));
            std::vector<std::string> lines = {"xx", "AAAAAA", "yy"};
            if (line == 1) lines.erase(lines.begin());
            openLines(lines);
            viewState = ViewState{};
            viewState.searchText = text;
            int16_t lastColumn = static_cast<int16_t>(7 - text.size());
            find(text, 1);
            for (int k = 0; k < 6 && viewState.foundColumn < lastColumn; ++k) again();
            ASSERT_EQ(place(), hit(line, lastColumn));
            for (int16_t column = static_cast<int16_t>(lastColumn - 1); column >= 1; --column) {
                back();
                EXPECT_EQ(place(), hit(line, column));
            }
            int32_t beeps = screen.beepCount;
            back();
            EXPECT_EQ(place(), hit(line, 1)) << "nothing starts before the first occurrence";
            EXPECT_EQ(screen.beepCount, beeps + 1);
            FCLOSE();
        }
    }
}

// The view scrolls right only as far as the match's last character needs, and returns to
// column 1 as soon as a match fits the screen.
TEST_F(SearchTest, AHitSetsTheTopLineTheColumnAndTheLeftColumn) {
    openLines({std::string(74, '.') + "NEEDLE", std::string(75, '.') + "NEEDLE",
               std::string(99, '.') + "NEEDLE" + std::string(20, '.'), "NEEDLE"});
    viewState.searchText = "NEEDLE";
    find("NEEDLE", 1);
    EXPECT_EQ(place(), hit(1, 75, 1)) << "ends in column 80";
    again();
    EXPECT_EQ(place(), hit(2, 76, 2)) << "ends in column 81";
    again();
    EXPECT_EQ(place(), hit(3, 100, 26));
    again();
    EXPECT_EQ(place(), hit(4, 1, 1)) << "the last line becomes the top line";
}

TEST_F(SearchTest, LetterCaseIsIgnoredThroughTheUpperCaseTable) {
    openLines({"nothing", "xABC", "Abc", "aBC",
               "\x98"
               "es"});
    typeKeys("abc\r");
    newSearch();
    EXPECT_EQ(viewState.searchText, "ABC");
    EXPECT_EQ(place(), hit(2, 2));
    again();
    EXPECT_EQ(place(), hit(3, 1));
    again();
    EXPECT_EQ(place(), hit(4, 1));

    viewState.searchText = "YES";
    again();
    EXPECT_EQ(place(), hit(5, 1)) << "byte 98h upper-cases to Y";
}

// No line holds the bytes behind the last CR: a match there is no match, and does not hide an
// occurrence before it from a backward search.
TEST_F(SearchTest, BytesBehindTheLastLineEndAreNoMatch) {
    openText("abc\r\nabc");
    ASSERT_EQ(lineIndex.lineCount, 1);
    viewState.topLine = 1;
    find("ABC", 1);
    EXPECT_EQ(place(), hit(1, 1));
    int32_t beeps = screen.beepCount;
    find("ABC", 2);
    EXPECT_EQ(place(), hit(1, 1));
    EXPECT_EQ(screen.beepCount, beeps + 1);
    viewState.searchPos = 0;
    find("ABC", -8);
    EXPECT_EQ(place(), hit(1, 1));
    EXPECT_EQ(viewState.searchPos, 1);
}

// A line longer than a block gives nothing to cut at: each such block is searched whole, and
// the search still goes through the rest of the text in both directions and ends.
TEST_F(SearchTest, LinesLongerThanABlockAreSearchedThrough) {
    std::string line1(13000, 'x');
    line1.replace(99, 6, "needle");
    line1.replace(8999, 6, "needle");
    openLines({line1, "z"});
    viewState.searchText = "NEEDLE";
    find("NEEDLE", 1);
    EXPECT_EQ(place(), hit(1, 100, 26));
    again();
    EXPECT_EQ(place(), hit(1, 9000, 8926));
    int32_t beeps = screen.beepCount;
    again();
    EXPECT_EQ(place(), hit(1, 9000, 8926));
    EXPECT_EQ(screen.beepCount, beeps + 1);

    find("NEEDLE", -lastLineEnd());
    EXPECT_EQ(place(), hit(1, 9000, 8926));
    back();
    EXPECT_EQ(place(), hit(1, 100, 26));
    back();
    EXPECT_EQ(place(), hit(1, 100, 26));
    EXPECT_EQ(screen.beepCount, beeps + 2);
}

// Inside a line longer than a block, a block without a CR overlaps the next by the text's
// length less one, so an occurrence across their border is found in both directions. Line 1 has
// 6100 bytes: the first forward block ends at text position 6000; backward from 6100 the first
// block starts at text position 101.
TEST_F(SearchTest, AWordAcrossTheBorderOfUncutBlocksIsFound) {
    struct Case {
        const char* what;
        int32_t start;
        int needleColumn;
    };
    for (Case c : {Case{"forward, wholly in the first block", 1, 5994},
                   Case{"forward, ending at the block's last byte", 1, 5995},
                   Case{"forward, one byte across the border", 1, 5996},
                   Case{"forward, across the border", 1, 5997},
                   Case{"forward, just behind the border", 1, 6001},
                   Case{"backward, wholly in the first block", -6100, 102},
                   Case{"backward, starting at the block's first byte", -6100, 101},
                   Case{"backward, one byte across the border", -6100, 100},
                   Case{"backward, across the border", -6100, 97},
                   Case{"backward, just before the border", -6100, 95}}) {
        SCOPED_TRACE(c.what);
        std::string line1(6100, 'x');
        line1.replace(static_cast<size_t>(c.needleColumn - 1), 6, "needle");
        openLines({line1, "z"});
        viewState.foundLine = 2;
        find("NEEDLE", c.start);
        EXPECT_EQ(place(), hit(1, static_cast<int16_t>(c.needleColumn),
                               static_cast<int16_t>(c.needleColumn + 6 - 80)));
        FCLOSE();
    }
}

// A text of several read windows: F3 visits every occurrence in turn and F9 every one back,
// also those in blocks that reach across the end of a window.
TEST_F(SearchTest, EveryOccurrenceIsFoundAcrossReadWindows) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 9000; ++k)
        lines.push_back(
            std::string(static_cast<size_t>(60 + k % 40), static_cast<char>('a' + k % 20)));
    // Lines of 60 to 99 bytes: from line 1 to 3290 and from 3320 to 6570 lie some 260 KB each,
    // which one search reads in several windows.
    std::vector<int> needleLines = {1, 3290, 3300, 3301, 3320, 6570, 6580, 8999, 9000};
    for (int k : needleLines)
        lines[static_cast<size_t>(k - 1)].replace(static_cast<size_t>(k % 50), 6, "NeEdLe");
    openLines(lines);
    ASSERT_GT(lastLineEnd(), 8 * SearchWindowSize);
    viewState.searchText = "NEEDLE";
    find("NEEDLE", 1);
    for (size_t i = 0; i < needleLines.size(); ++i) {
        int16_t line = static_cast<int16_t>(needleLines[i]);
        EXPECT_EQ(place(), hit(line, static_cast<int16_t>(line % 50 + 1)))
            << "forward, needle " << i;
        if (i + 1 < needleLines.size()) again();
    }
    for (size_t i = needleLines.size() - 1; i-- > 0;) {
        back();
        int16_t line = static_cast<int16_t>(needleLines[i]);
        EXPECT_EQ(place(), hit(line, static_cast<int16_t>(line % 50 + 1)))
            << "backward, needle " << i;
    }
}

// Columns are 16-bit: a match right of column 32767 gets no column, rather than one that wraps
// round to another part of the line, and the view goes as far right as a column reaches.
TEST_F(SearchTest, AMatchBeyondTheLargestColumnIsNotPlacedElsewhere) {
    std::string line1(70000, 'x');
    for (size_t column : {32767, 32800, 69001}) line1.replace(column - 1, 6, "needle");
    openLines({line1, "z"});
    viewState.searchText = "NEEDLE";
    find("NEEDLE", 1);
    EXPECT_EQ(place(), hit(1, 32767, 32693));
    again();
    EXPECT_EQ(place(), hit(1, 0, 32726));
    again();
    EXPECT_EQ(place(), hit(1, 0, 32767));
    EXPECT_EQ(viewState.searchPos, 69001);
    back();
    EXPECT_EQ(place(), hit(1, 0, 32726)) << "the next search starts from the match itself";
}

TEST_F(SearchTest, TheDirectionMarkGoesIntoTheLastCellOfThePromptRow) {
    openLines({"one", "two"});
    find("TWO", 1);
    EXPECT_EQ(SCRCHAR(PromptRow, 80), 16);
    EXPECT_EQ(SCRATTR(PromptRow, 80), (0x1F + 128) % 256);
    find("ONE", -lastLineEnd());
    EXPECT_EQ(SCRCHAR(PromptRow, 80), 17);

    colorScheme.barAttr = 0x9F;
    find("ONE", -lastLineEnd());
    EXPECT_EQ(SCRATTR(PromptRow, 80), 0x1F) << "the blink bit already set turns off";
}

TEST_F(SearchTest, AMissSoundsTheBellAndLeavesTheRowBlankInTheBarColours) {
    openLines({"one", "two"});
    viewState.topLine = 2;
    viewState.leftColumn = 3;
    int32_t beeps = screen.beepCount;
    find("THREE", 1);
    EXPECT_EQ(screen.beepCount, beeps + 1);
    EXPECT_EQ(place(), (Place{2, 0, 0, 3}));
    EXPECT_EQ(viewState.searchPos, 0);
    EXPECT_EQ(rowCells(PromptRow), std::string(80, ' '));
    for (int16_t column = 1; column <= 80; ++column)
        ASSERT_EQ(SCRATTR(PromptRow, column), 0x1F) << column;
    EXPECT_EQ(screen.colorAttr, 0x0F) << "the text colours are selected again";
}

TEST_F(SearchTest, TheNewSearchPromptKeepsLeadingBlanksAndDropsTrailingOnes) {
    openLines({"ab", "x  ab y"});
    typeKeys("  ab  \r");
    newSearch();
    EXPECT_EQ(viewState.searchText, "  AB");
    EXPECT_EQ(place(), hit(2, 2));
    EXPECT_EQ(rowCells(PromptRow).substr(0, 38), "Search for what character string?   ab");
    EXPECT_EQ(screen.colorAttr, 0x0F);
}

TEST_F(SearchTest, EscOrAnEmptyAnswerSearchesNothing) {
    openLines({"ab"});
    viewState.searchText = "OLD";
    viewState.searchPos = 7;
    viewState.foundLine = 3;
    viewState.foundColumn = 4;
    for (const char* keys : {"\x1b", "\r", "   \r"}) {
        SCOPED_TRACE(keys);
        int32_t beeps = screen.beepCount;
        typeKeys(keys);
        newSearch();
        EXPECT_EQ(viewState.searchText, "OLD");
        EXPECT_EQ(viewState.searchPos, 7);
        EXPECT_EQ(place(), (Place{1, 3, 4, 1}));
        EXPECT_EQ(screen.beepCount, beeps);
    }
}

// A new search that misses has found nothing: no line holds a match to highlight (foundLine 0)
// and F3 and F9 find nothing either.
TEST_F(SearchTest, ANewSearchThatMissesLeavesNothingFound) {
    openLines({"one", "two", "one"});
    typeKeys("one\r");
    newSearch();
    ASSERT_EQ(place(), hit(1, 1));
    int32_t beeps = screen.beepCount;
    clickAhead();
    typeKeys("four\r");
    newSearch();
    EXPECT_EQ(screen.beepCount, beeps + 1);
    EXPECT_EQ(viewState.searchText, "FOUR");
    EXPECT_EQ(viewState.searchPos, 0);
    EXPECT_EQ(place(), (Place{1, 0, 0, 1}));
    again();
    back();
    EXPECT_EQ(screen.beepCount, beeps + 3);
    EXPECT_EQ(place(), (Place{1, 0, 0, 1}));
}

TEST_F(SearchTest, AnEmptyDocumentHasNothingToFindInEitherDirection) {
    openText("", "");
    viewState.searchText = "A";
    viewState.searchPos = 1;
    viewState.foundLine = 1;
    int32_t beeps = screen.beepCount;
    again();
    back();
    EXPECT_EQ(screen.beepCount, beeps + 2);
    EXPECT_EQ(viewState.searchPos, 1);
}

TEST_F(SearchTest, RepeatingBeforeAnySearchOnlySoundsTheBell) {
    openLines({"one"});
    int32_t beeps = screen.beepCount;
    again();
    back();
    EXPECT_EQ(screen.beepCount, beeps + 2);
    EXPECT_EQ(place(), (Place{1, 0, 0, 1}));
    EXPECT_EQ(viewState.searchPos, 0);
    EXPECT_EQ(SCRCHAR(PromptRow, 80), ' ') << "no search ran";
}

// ---- the scan of a block, against the rules it replaces: the block upper-cased through
// UPPERTXT, then TEXTPOS for the first occurrence and RINSTR for the last

int32_t oldFirst(const std::string& block, const std::string& text, bool foldCase) {
    return TEXTPOS(foldCase ? UPPERTXT(block) : block, text);
}

int32_t oldLast(const std::string& block, const std::string& text, bool foldCase) {
    int32_t position = 0;
    RINSTR(foldCase ? UPPERTXT(block) : block, text, position);
    return position;
}

void expectAsTheOldRules(const std::string& block, const std::string& text, bool foldCase = true) {
    SearchPattern pattern = searchPattern(text, foldCase);
    int32_t n = static_cast<int32_t>(block.size());
    EXPECT_EQ(patternFirst(pattern, block.data(), n), oldFirst(block, text, foldCase))
        << "first \"" << text << "\" in \"" << block << "\"";
    EXPECT_EQ(patternLast(pattern, block.data(), n), oldLast(block, text, foldCase))
        << "last \"" << text << "\" in \"" << block << "\"";
}

TEST(SearchScan, FindsWhatTheUpperCasedBlockHolds) {
    struct Case {
        const char* what;
        std::string block;
        std::string text;
        int32_t first, last;  // pinned, besides agreeing with the old rules
    };
    const std::string lane(16, '.');
    // clang-format off
    const Case cases[] = {
        {"both cases of a letter", "xabc.ABC.Abc", "ABC", 2, 10},
        {"98h folds to Y, A6h to A, A7h to O", "\x98" "ES \xa6\xa7 yes", "YES", 1, 8},
        {"the accented letters fold to their capitals", ".\x84\x94\x81.\x8e\x99\x9a", "\x8e\x99\x9a", 2, 6},
        {"a capital byte finds itself", "\x9a", "\x9a", 1, 1},
        {"E1h has no other case", "\xe1\xe1", "\xe1", 1, 2},
        {"a lower-case text is never the fold of anything", "abc", "abc", 0, 0},
        {"at the first and the last byte", "needle" + lane + "needle", "NEEDLE", 1, 23},
        {"the whole block", "NeEdLe", "NEEDLE", 1, 1},
        {"a text longer than the block", "NEEDL", "NEEDLE", 0, 0},
        {"an empty block", "", "A", 0, 0},
        {"an empty text", "abc", "", 1, 4},
        {"an empty text in an empty block", "", "", 0, 0},
        {"only the first character there", lane + "N" + lane, "NEEDLE", 0, 0},
        {"first and last there, the middle not", "NxxxxE" + lane + "NEEDLX", "NEEDLE", 0, 0},
        {"overlapping occurrences", "aaaa", "AA", 1, 3},
        {"a text longer than a lane", lane + "The Twentieth Century Fox" + lane,
         "TWENTIETH CENTURY FOX", 21, 21},
        {"blanks and digits are themselves", "  a 1 2 a  ", " 2 A", 6, 6},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchPattern pattern = searchPattern(c.text, true);
        int32_t n = static_cast<int32_t>(c.block.size());
        EXPECT_EQ(patternFirst(pattern, c.block.data(), n), c.first);
        EXPECT_EQ(patternLast(pattern, c.block.data(), n), c.last);
        expectAsTheOldRules(c.block, c.text);
    }
    SCOPED_TRACE("without case folding");
    expectAsTheOldRules("abc ABC abc", "ABC", false);
    expectAsTheOldRules("abc ABC abc", "abc", false);
    expectAsTheOldRules("\x98 Y y", "Y", false);
}

// Every place of a text in blocks of every length up to a few lanes, next to near misses:
// the places where the scan turns from whole lanes to single bytes and back.
TEST(SearchScan, FindsATextAtEveryPlaceOfABlock) {
    for (std::string text : {"q", "Qz", "qUiZ", "QuixoticAlly quizzicaL"}) {
        for (size_t n = text.size(); n <= 70; ++n) {
            for (size_t at = 0; at + text.size() <= n; ++at) {
                std::string block(n, 'q');
                for (size_t k = 0; k < n; ++k) block[k] = "qzQZ."[k % 5];
                block.replace(at, text.size(), text);
                expectAsTheOldRules(block, UPPERTXT(text));
                if (HasFailure()) return;
            }
        }
    }
}

// Blocks of letters and their other forms, and texts folded from them: first and last
// occurrence as the old rules find them.
TEST(SearchScan, AgreesWithTheOldRulesOnRandomBlocks) {
    std::mt19937 random(1993);
    const std::string letters = "aAyY\x98oO\xa7\x84\x8e\r ";
    auto pick = [&](size_t count) {
        std::string s;
        for (size_t k = 0; k < count; ++k) s += letters[random() % letters.size()];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string block = pick(random() % 120);
        std::string text = UPPERTXT(pick(1 + random() % 5));
        expectAsTheOldRules(block, text);
        if (HasFailure()) return;
    }
}

// ---- the blocks: cut at CRs, uncut ones overlapping, out of a window that holds the text

// The first occurrence at or after start, and the last one wholly in 1 .. end, in the text
// upper-cased whole: what the blocks must find, as no occurrence spans a CR.
int32_t wholeFirst(const std::string& text, const std::string& sought, int32_t start) {
    size_t at = UPPERTXT(text).find(sought, static_cast<size_t>(start - 1));
    return at == std::string::npos ? 0 : static_cast<int32_t>(at) + 1;
}

int32_t wholeLast(const std::string& text, const std::string& sought, int32_t end) {
    size_t at = UPPERTXT(text.substr(0, static_cast<size_t>(end))).rfind(sought);
    return at == std::string::npos ? 0 : static_cast<int32_t>(at) + 1;
}

// Documents of short lines and of lines longer than a block, with a few needles, some of them
// at block borders or at the last byte: forward and backward from many places, each finds what the whole text holds,
// out of a window that holds the whole text and out of small windows read from the channel.
TEST_F(SearchTest, TheBlocksFindWhatTheWholeTextHolds) {
    std::mt19937 random(7);
    SearchPattern pattern = searchPattern("NEEDLE", true);
    for (int document = 0; document < 40; ++document) {
        std::string text;
        while (text.size() < 40000) {
            size_t length = random() % 3 == 0 ? 5000 + random() % 9000 : random() % 300;
            text += std::string(length, '.') + "\r\n";
        }
        if (document % 4 == 0) text += "at the very end, nEeDlE";
        for (int k = 0; k < 6; ++k) {
            size_t at = random() % 2 ? random() % (text.size() - 8)
                                     : SearchBlock * (1 + random() % 6) - random() % 8;
            text.replace(at, 6, "nEeDlE");
        }
        SearchWindow whole;
        whole.bytes = text;
        whole.textLength = static_cast<int32_t>(text.size());
        openText(text);
        SearchWindow small;
        small.textLength = whole.textLength;
        small.capacity = SearchBlock + static_cast<int32_t>(random() % 9000);
        for (int k = 0; k < 30; ++k) {
            int32_t from = 1 + static_cast<int32_t>(random() % text.size());
            int32_t first = wholeFirst(text, "NEEDLE", from);
            int32_t last = wholeLast(text, "NEEDLE", from);
            SCOPED_TRACE("document " + std::to_string(document) + ", from " + std::to_string(from));
            ASSERT_EQ(searchBlocksForward(whole, pattern, from), first);
            ASSERT_EQ(searchBlocksBackward(whole, pattern, from), last);
            ASSERT_EQ(searchBlocksForward(small, pattern, from), first) << "small windows";
            ASSERT_EQ(searchBlocksBackward(small, pattern, from), last) << "small windows";
        }
        FCLOSE();
    }
}

}  // namespace
}  // namespace zelo
