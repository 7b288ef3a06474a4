// The text search on documents in temporary files behind a few bytes of something else: block
// borders in both directions, the line and column of a hit, the sideways scroll, overlapping
// matches, case folding, the prompt, and what a miss leaves behind.
#include "viewer/search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../fixtures/document_file.h"
#include "../fixtures/screen_rows.h"
#include "../fixtures/temp_drive.h"
#include "document/lines.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "shared/viewstate.h"
#include "shared/texts.h"
#include "shared/settings.h"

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
        crText = "\r";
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
    void openLines(const std::vector<std::string>& lines) { openText(fixture::crLfText(lines) + "\x1a"); }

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
    int32_t lastLineEnd() { return lineIndex.entries[lineIndex.lineCount] - documentSource.basePos; }

    fixture::TempDrive drive{"search"};
    const fs::path dir = drive.root;
};

// Forward: the first block is cut at its last CR (after line 1), so the needle in line 2 is
// found in the next block, whether it lies wholly before the block's last byte or across it.
TEST_F(SearchTest, ForwardFindsWhatLiesBehindTheLastLineEndOfABlock) {
    struct Case {
        const char* what;
        int needleColumn;   // line 2 starts at text position 5993
    };
    for (Case c : {Case{"inside the block, behind its last CR", 2},
                   Case{"across the block's last byte", 6}}) {
        SCOPED_TRACE(c.what);
        std::string line2 = std::string(c.needleColumn - 1, 'b') + "needle" + std::string(30, 'b');
        openLines({std::string(5990, 'a'), line2, "end"});
        find("NEEDLE", 1);
        EXPECT_EQ(place(), hit(2, static_cast<int16_t>(c.needleColumn)));
        EXPECT_EQ(viewState.searchPos, 5992 + c.needleColumn);
        FCLOSE();
    }
}

// Backward from the last CR: the first block runs from text position 15 on and is cut at its
// first CR (the end of line 1), so the needle in line 1 is found in the next block.
TEST_F(SearchTest, BackwardFindsWhatLiesBeforeTheFirstLineEndOfABlock) {
    struct Case {
        const char* what;
        int needleColumn;   // line 1 is 20 characters long
    };
    for (Case c : {Case{"inside the block, before its first CR", 15},
                   Case{"across the block's first byte", 12}}) {
        SCOPED_TRACE(c.what);
        std::string line1 = std::string(c.needleColumn - 1, 'x') + "Needle";
        line1 += std::string(20 - line1.size(), 'x');
        openLines({line1, std::string(5990, 'b')});
        viewState.foundLine = 2;   // the lookup runs up to the line of the last match
        find("NEEDLE", -lastLineEnd());
        EXPECT_EQ(place(), hit(1, static_cast<int16_t>(c.needleColumn)));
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

TEST_F(SearchTest, BackwardAgainTakesTheLastOccurrenceEndingOnePastTheLastMatch) {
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
    openLines({"nothing", "xABC", "Abc", "aBC", "\x98" "es"});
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
    for (int16_t column = 1; column <= 80; ++column) ASSERT_EQ(SCRATTR(PromptRow, column), 0x1F) << column;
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

// After a new search that misses, F3 starts again from the top, and the information screen
// reports line 1; the column of the last hit stays.
TEST_F(SearchTest, ANewSearchThatMissesLeavesTheFieldsAtTheStart) {
    openLines({"one", "two", "one"});
    viewState.searchText = "ONE";
    find("ONE", 1);
    again();
    ASSERT_EQ(place(), hit(3, 1));
    viewState.foundColumn = 5;
    typeKeys("four\r");
    newSearch();
    EXPECT_EQ(viewState.searchText, "FOUR");
    EXPECT_EQ(viewState.searchPos, 1);
    EXPECT_EQ(place(), (Place{3, 1, 5, 1}));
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

}  // namespace
}  // namespace zelo
