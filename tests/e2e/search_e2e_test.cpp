// End-to-end: the text search on real bound copies in a pseudo-terminal. A hit on a later
// screen in the found colours, letter case through the code page, overlapping matches with F3,
// F9 back, the sideways scroll, the not-found message and what a miss leaves shown, and matches
// across the border of a 6000-byte block in both directions and inside a long line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../fixtures/cells.h"
#include "../fixtures/run_program.h"
#include "../fixtures/temp_dir.h"
#include "term.h"

namespace {

namespace fs = std::filesystem;
using e2e::Term;
namespace key = e2e::key;
using fixture::Colours;
using fixture::coloursOf;
using fixture::trimmed;

constexpr Colours TextColours = {15, 0};
constexpr Colours BarColours = {15, 4};
constexpr Colours FoundColours = {11, 6};  // yellow on cyan

// "Line 007" followed by dots up to width characters.
std::string filler(int line, size_t width = 40) {
    char text[16];
    std::snprintf(text, sizeof text, "Line %03d", line);
    std::string s = text;
    return s + std::string(width > s.size() ? width - s.size() : 0, '.');
}

class SearchE2E : public ::testing::Test {
protected:
    void SetUp() override { dir = fixture::testDirectory("zelo-search-e2e"); }
    void TearDown() override { fs::remove_all(dir); }

    // Binds the lines (written with LF ends) into a copy and starts it on an 80x25 terminal.
    std::unique_ptr<Term> open(const std::vector<std::string>& lines,
                               const std::vector<std::string>& bindOptions = {}) {
        fixture::writeLines(dir / "doc.txt", lines);
        std::string copy = (dir / "SEARCHME").string();
        std::vector<std::string> options = {"--title", "Search test", "--date", "07/15/93 10:00"};
        options.insert(options.end(), bindOptions.begin(), bindOptions.end());
        fixture::RunResult bound = fixture::bindCopy(dir / "doc.txt", copy, options);
        EXPECT_EQ(bound.exitCode, 0) << "binding the document: " << bound.err;
        auto t = std::make_unique<Term>(e2e::TermOptions{.program = copy,
                                                         .args = {"/-I"},
                                                         .env = {"TERM=xterm", "ZELO_MOUSE=off"},
                                                         .cwd = dir.string()});
        EXPECT_TRUE(t->waitFor("Line     1:")) << t->screenText();
        t->settle();
        return t;
    }

    // Types a new search; the checks below wait for the screen it leads to.
    void search(Term& t, const std::string& text) {
        t.send("/");
        ASSERT_TRUE(t.waitFor("Search for what character string?")) << t.screenText();
        t.send(text);
        t.send(key::enter);
    }
    void press(Term& t, const std::string& keyBytes) { t.send(keyBytes); }

    fs::path dir;
};

bool foundColoursOnlyAt(const Term& t, int from, int count) {
    for (int col = 1; col <= 80; ++col) {
        bool found = col >= from && col < from + count;
        if (coloursOf(t, 2, col) != (found ? FoundColours : TextColours)) return false;
    }
    return true;
}

// The view shows top as its first text row, and the cells from column `from` for `count`
// columns, and only those, are in the found colours: waited for, then checked cell by cell.
void expectFoundAt(Term& t, const std::string& topText, int from, int count) {
    t.waitFor([&] {
        return trimmed(t.row(2)) == trimmed(topText) && foundColoursOnlyAt(t, from, count);
    });
    EXPECT_EQ(trimmed(t.row(2)), trimmed(topText)) << t.screenText();
    for (int col = 1; col <= 80; ++col) {
        bool found = col >= from && col < from + count;
        EXPECT_EQ(coloursOf(t, 2, col), found ? FoundColours : TextColours)
            << "row 2 column " << col << "\n"
            << t.screenText();
    }
}

// The status row comes after row 2 in the same screen.
void expectStatus(Term& t, const std::string& part) {
    t.waitFor([&] { return t.row(25).find(part) != std::string::npos; });
    EXPECT_NE(t.row(25).find(part), std::string::npos) << t.screenText();
}

std::vector<std::string> hundredLines() {
    std::vector<std::string> lines;
    for (int k = 1; k <= 100; ++k) lines.push_back(filler(k));
    return lines;
}

TEST_F(SearchE2E, AHitOnALaterScreenBecomesTheTopLineInTheFoundColours) {
    std::vector<std::string> lines = hundredLines();
    lines[59] = "Line 060 a Needle in the haystack";
    auto t = open(lines);
    search(*t, "needle");
    expectFoundAt(*t, lines[59], 12, 6);
    std::string shown;
    for (int col = 12; col < 18; ++col) shown += t->cell(2, col).text;
    EXPECT_EQ(shown, "Needle") << "the document's own case";
    expectStatus(*t, "Line    60:  100");
    EXPECT_EQ(trimmed(t->row(3)), lines[60]);
}

// Byte 98h of the code page upper-cases to Y, so a searched "y" finds it.
TEST_F(SearchE2E, CaseBlindThroughTheCodePage) {
    std::vector<std::string> lines = hundredLines();
    lines[29] = "Line 030 ends with \x98 here";
    auto t = open(lines, {"--encoding", "cp437"});
    search(*t, "y");
    expectFoundAt(*t, "Line 030 ends with \xc3\xbf here", 20, 1);
    EXPECT_EQ(t->cell(2, 20).text, "\xc3\xbf");
}

// Accented letters typed in UTF-8 are searched for like the others, folded by the same table:
// a typed é finds the document's É, a typed ß the document's ß. A character the code page
// lacks rings the bell and stays out of the field.
TEST_F(SearchE2E, TypedAccentsFindTheDocumentsOwn) {
    std::vector<std::string> lines = hundredLines();
    lines[29] = "Line 030 the CAF\u00c9 on the corner";
    lines[59] = "Line 060 in der Stra\u00dfe";
    auto t = open(lines);
    int bells = t->bellCount();
    t->send("/");
    ASSERT_TRUE(t->waitFor("Search for what character string?")) << t->screenText();
    t->send("caf\u20ac");
    ASSERT_TRUE(t->waitFor([&] { return t->bellCount() == bells + 1; }))
        << "the euro sign rings the bell";
    t->send("\u00e9");
    ASSERT_TRUE(t->waitFor("Search for what character string? caf\u00e9")) << t->screenText();
    t->send(key::enter);
    expectFoundAt(*t, lines[29], 14, 4);
    expectStatus(*t, "Line    30:  100");

    search(*t, "stra\u00dfe");
    expectFoundAt(*t, lines[59], 17, 6);
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(SearchE2E, OverlappingMatchesOneAfterTheOtherWithF3) {
    std::vector<std::string> lines = hundredLines();
    lines[39] = "xxAAAAxx";
    auto t = open(lines);
    search(*t, "aa");
    expectFoundAt(*t, lines[39], 3, 2);
    press(*t, key::F(3));
    expectFoundAt(*t, lines[39], 4, 2);
    press(*t, key::F(3));
    expectFoundAt(*t, lines[39], 5, 2);
}

TEST_F(SearchE2E, F9GoesBackToEarlierMatches) {
    std::vector<std::string> lines = hundredLines();
    for (int k : {30, 50, 70}) lines[k - 1] = filler(k, 10) + " abc";
    auto t = open(lines);
    search(*t, "ABC");
    expectFoundAt(*t, lines[29], 12, 3);
    press(*t, key::F(3));
    press(*t, key::F(3));
    expectFoundAt(*t, lines[69], 12, 3);
    press(*t, key::F(9));
    expectFoundAt(*t, lines[49], 12, 3);
    press(*t, key::F(9));
    expectFoundAt(*t, lines[29], 12, 3);
}

// F9 goes to the last occurrence that starts before the match, also for a one-letter text.
TEST_F(SearchE2E, F9AfterF3OnAShortTextGoesBack) {
    std::vector<std::string> lines = hundredLines();
    lines[39] = "xxAAAAxx";
    auto t = open(lines);
    search(*t, "a");
    expectFoundAt(*t, lines[39], 3, 1);
    press(*t, key::F(3));
    expectFoundAt(*t, lines[39], 4, 1);
    press(*t, key::F(9));
    expectFoundAt(*t, lines[39], 3, 1);
}

// After a new search that misses, the match of the search before it is no longer shown and the
// information screen claims no find.
TEST_F(SearchE2E, ANewSearchThatMissesShowsNoMatch) {
    std::vector<std::string> lines = hundredLines();
    lines[0] = "Line 001 a needle";
    auto t = open(lines);
    search(*t, "needle");
    expectFoundAt(*t, lines[0], 12, 6);
    search(*t, "absent");
    ASSERT_TRUE(t->waitFor("String \"ABSENT\" not found")) << t->screenText();
    ASSERT_TRUE(
        t->waitFor([&] { return t->row(25).find("Line     1:") != std::string::npos; }, 6000))
        << t->screenText();
    expectFoundAt(*t, lines[0], 0, 0);
    press(*t, key::F(1));
    ASSERT_TRUE(t->waitFor("Press a key to return to document")) << t->screenText();
    EXPECT_TRUE(t->waitFor("Last search text was \"ABSENT\", not found")) << t->screenText();
}

// A line longer than a block: the needle across text positions 6000 and 6001 of the line is
// found, and the view scrolls right to show it.
TEST_F(SearchE2E, AMatchAcrossABlockBorderInsideALongLineIsFound) {
    std::vector<std::string> lines = {std::string(5996, '-') + "needle" + std::string(98, '-')};
    for (int k = 2; k <= 30; ++k) lines.push_back(filler(k));
    auto t = open(lines);
    search(*t, "NEEDLE");
    expectFoundAt(*t, std::string(74, '-') + "needle", 75, 6);
    expectStatus(*t, "Col 5923:");
}

// The view scrolls right until the match's last character stands in column 80, and the next
// match inside the first 80 columns brings it back to column 1.
TEST_F(SearchE2E, AMatchBeyondColumn80ScrollsTheViewAndTheNextBringsItBack) {
    std::vector<std::string> lines = hundredLines();
    lines[44] = std::string(99, '-') + "target" + std::string(10, '-');
    lines[46] = "Line 047 target";
    auto t = open(lines);
    search(*t, "TARGET");
    expectFoundAt(*t, std::string(74, '-') + "target", 75, 6);
    expectStatus(*t, "Col   26:");
    press(*t, key::F(3));
    expectFoundAt(*t, lines[46], 10, 6);
    expectStatus(*t, "Col    1:");
}

TEST_F(SearchE2E, TextThatIsNotThereIsReportedForTwoSeconds) {
    auto t = open(hundredLines());
    int bells = t->bellCount();
    t->send("/");
    ASSERT_TRUE(t->waitFor("Search for what character string?")) << t->screenText();
    t->send("absent");
    t->send(key::enter);
    ASSERT_TRUE(t->waitFor("String \"ABSENT\" not found")) << t->screenText();
    EXPECT_EQ(trimmed(t->row(25)), "String \"ABSENT\" not found");
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(coloursOf(*t, 25, col), BarColours) << col;
    EXPECT_EQ(t->bellCount(), bells + 1);
    // Then the message goes and the screen is as it was.
    ASSERT_TRUE(
        t->waitFor([&] { return t->row(25).find("Line     1:") != std::string::npos; }, 6000))
        << t->screenText();
    EXPECT_EQ(trimmed(t->row(2)), filler(1));
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// Lines of 70 characters take 72 bytes: the needle of line 84 lies across text positions 6000
// and 6001, the border of the first forward block; F9 from the needle at text position 11998
// reads back from 11999, so the same needle lies across the first byte of that block.
TEST_F(SearchE2E, AMatchAcrossABlockBorderIsFoundInBothDirections) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 200; ++k) lines.push_back(filler(k, 70));
    lines[83].replace(20, 6, "needle");   // text positions 5997 to 6002
    lines[166].replace(45, 6, "NEEDLE");  // text position 11998
    auto t = open(lines);
    search(*t, "needle");
    expectFoundAt(*t, lines[83], 21, 6);
    press(*t, key::F(3));
    expectFoundAt(*t, lines[166], 46, 6);
    press(*t, key::F(9));
    expectFoundAt(*t, lines[83], 21, 6);
}

}  // namespace
