// DRAWSCR on small documents in temporary files: the help line or the ruler, the document
// rows with their mark and found colours, the status line, the pointer, the larger screens.
#include "viewer/draw.h"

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
#include "shared/settings.h"
#include "shared/texts.h"
#include "shared/viewstate.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;
using fixture::numberedLines;
using fixture::rowText;

// An attribute is the foreground plus 16 times the background, so SETCOLOR(15, 0) in SetUp makes
// 0x0F, and 0x3E is 14 on 3. The other values have to agree with the defaults of ColorScheme{},
// which SetUp puts back.
constexpr int16_t TextAttr = 0x0F;
constexpr int16_t BarAttr = 0x1F;
constexpr int16_t MarkAttr = 0x7F;
constexpr int16_t FoundAttr = 0x3E;

const char* const plainHelp =
    "== Press F1 for Help, Esc to Quit ==============================================";

// One letter per cell of a row: t text, b bar, m mark, f found, ? anything else.
std::string rowColours(int16_t row) {
    std::string colours;
    for (int16_t column = 1; column <= ScreenColumns; ++column) {
        // An attribute outside the four known ones becomes "?", which no expected pattern
        // contains, so a stray colour shows in the failure text at its own column.
        switch (SCRATTR(row, column)) {
        case TextAttr: colours += 't'; break;
        case BarAttr: colours += 'b'; break;
        case MarkAttr: colours += 'm'; break;
        case FoundAttr: colours += 'f'; break;
        default: colours += '?';
        }
    }
    return colours;
}

// Expands run lengths into a pattern that can be compared with rowColours. The counts of a full
// row have to add up to 80: "4t5f71t" gives 4 + 5 + 71 cells.
std::string colours(const std::string& runs) {
    // "5m75t" -> five m and seventy-five t
    std::string out;
    size_t i = 0;
    while (i < runs.size()) {
        // The count starts over for each run and grows digit by digit: "75t" makes 7, then 7 * 10
        // + 5 = 75. The input must end in a letter, since whatever follows the digits is the
        // character repeated.
        size_t n = 0;
        while (isdigit(static_cast<unsigned char>(runs[i]))) n = n * 10 + (runs[i++] - '0');
        out += std::string(n, runs[i++]);
    }
    return out;
}

// The drawing takes its texts, colours and position from globals that outlive a test, so SetUp
// rebuilds them and a test changes just the fields it is about.
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The index is allocated by the first test that needs it and reused by later ones in the
        // same process.
        if (lineIndex.entries == nullptr) allocateLineIndex();
        // The tests of larger screens leave up to 50 rows behind, so the size has to be set back
        // here.
        SETROWS(25);
        viewState = ViewState{};
        viewState.helpLine = plainHelp;
        // This has to follow the reset of viewState, which would wipe the pattern again.
        viewState.rulerPattern = buildRulerPattern();
        colorScheme = ColorScheme{};
        // A field between two backslashes is as wide as both marks and the gap: 29 cells for the
        // title, 14 for the date. Each # holds one digit, and with the fixed text the line comes
        // to exactly 80 columns.
        statusTemplate =
            "==\\                           \\ \\            \\ Line #####:##### Col ####:####===";
        documentSource.title = "ZELO manual";
        documentSource.dateText = "07/15/93 10:00";
        mouse = MouseState{};
        SETCOLOR(15, 0);
    }
    void TearDown() override { FCLOSE(); }

    // The text behind `prefix` bytes of something else.
    void openText(const std::string& text, int32_t prefix = 100) {
        // With the default prefix the text begins at byte 101 of the file, so a drawing that
        // confused file positions with text positions would show the P's.
        fixture::openDocumentFile(dir, std::string(prefix, 'P'), text);
    }
    // Every line gets its CR LF, and the DOS end-of-file byte 0x1A closes the text.
    void openDocument(const std::vector<std::string>& lines) {
        openText(fixture::crLfText(lines) + "\x1a");
    }
    void draw(int16_t top) {
        viewState.topLine = top;
        DRAWSCR(viewState.topLine);
    }

    // The drive must be declared before dir, because members are initialised in that order and dir
    // copies its root.
    fixture::TempDrive drive{"draw"};
    const fs::path dir = drive.root;
};

TEST_F(DrawTest, DocumentRowsFromTheLeftColumn) {
    // One hundred columns in which column c holds the digit (c - 1) % 10, so a shifted row shows
    // at once where it starts.
    std::string wide;
    for (int k = 0; k < 10; ++k) wide += "0123456789";
    openDocument({"first line", "", wide, "short"});

    // From column 7 "first line" loses its six characters "first " and "short" has nothing left.
    // From column 95 the wide line has columns 95 to 100, the digits 4 to 9.
    struct Case {
        int16_t leftColumn;
        std::vector<std::string> rows;  // rows 2 to 5
    };
    // clang-format off
    const Case cases[] = {
        {1, {"first line", "", wide.substr(0, 80), "short"}},
        {7, {"line", "", wide.substr(6, 80), ""}},
        {95, {"", "", "456789", ""}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("leftColumn " + std::to_string(c.leftColumn));
        viewState.leftColumn = c.leftColumn;
        draw(1);
        EXPECT_EQ(rowText(1), plainHelp);
        EXPECT_EQ(rowColours(1), colours("80b"));
        for (int16_t row = 2; row <= 5; ++row) {
            EXPECT_EQ(rowText(row), c.rows[row - 2]) << "row " << row;
            // The colours are compared over all 80 cells, so the blanks behind a short line must
            // carry the text colours too.
            EXPECT_EQ(rowColours(row), colours("80t")) << "row " << row;
        }
        // The screen keeps its contents between cases, so rows below the last line have to be
        // blanked by the drawing.
        for (int16_t row = 6; row <= 24; ++row) EXPECT_EQ(rowText(row), "") << "row " << row;
    }
}

TEST_F(DrawTest, StatusLineWithTitleDateAndNumbers) {
    openDocument(numberedLines(40));
    documentSource.title = "Text file viewer             >";  // the 30th character is cut
    viewState.leftColumn = 3;
    draw(12);
    EXPECT_EQ(rowText(25),
              "==Text file viewer              07/15/93 10:00 Line    12:   40 Col    3:   7===");
    EXPECT_EQ(rowColours(25), colours("80b"));
    EXPECT_EQ(rowText(2), "ne 12");
    EXPECT_EQ(rowText(24), "ne 34");
    EXPECT_EQ(screen.colorAttr, TextAttr) << "the drawing ends in the text colours";
}

// A figure too wide for its field is written whole behind "%"; the line still ends at column
// 80 of its own row, the cells coming from the fill of "=" (one stays to close the line), then
// from the end of the title, and the rows above stay where they are.
TEST_F(DrawTest, WideFiguresKeepEveryDigitWithinEightyColumns) {
    openDocument(numberedLines(3));
    struct Case {
        const char* title;
        int32_t maxWidth;
        int16_t leftColumn;
        std::string status;
    };
    // clang-format off
    const Case cases[] = {
        {"ZELO manual", 10000, 1,
         "==ZELO manual                   07/15/93 10:00 Line     1:    3 Col    1:%10000="},
        {"ZELO manual", 12000, 11921,
         "==ZELO manual                 07/15/93 10:00 Line     1:    3 Col %11921:%12000="},
        {"Twenty-nine characters long!>", 1234567890, 32767,
         "==Twenty-nine characters 07/15/93 10:00 Line     1:    3 Col %32767:%1234567890="},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxWidth) + " at " + std::to_string(c.leftColumn));
        documentSource.title = c.title;
        lineIndex.maxWidth = c.maxWidth;
        viewState.leftColumn = c.leftColumn;
        draw(1);
        EXPECT_EQ(rowText(25), c.status);
        EXPECT_EQ(rowColours(25), colours("80b"));
        EXPECT_EQ(rowText(1), plainHelp);
        EXPECT_EQ(rowText(24), "");
        EXPECT_EQ(rowColours(24), colours("80t"));
    }
}

TEST_F(DrawTest, MarkedLinesOnlyWhereTheRangeIsOnScreen) {
    openDocument(numberedLines(40));  // top 10 shows lines 10 to 32
    struct Case {
        int16_t markStart, markEnd;
        std::vector<int16_t> markedRows;
    };
    // clang-format off
    const Case cases[] = {
        {5, 12, {2, 3, 4}},
        {30, 40, {22, 23, 24}},
        {15, 15, {7}},
        {1, 9, {}},
        {33, 35, {}},
        {0, 0, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("mark " + std::to_string(c.markStart) + ".." + std::to_string(c.markEnd));
        viewState.markStart = c.markStart;
        viewState.markEnd = c.markEnd;
        draw(10);
        for (int16_t row = 2; row <= 24; ++row) {
            bool marked =
                std::find(c.markedRows.begin(), c.markedRows.end(), row) != c.markedRows.end();
            // A marked line is in the mark colours as far as it has characters.
            size_t length = rowText(row).size();
            std::string expected =
                std::string(length, marked ? 'm' : 't') + std::string(80 - length, 't');
            EXPECT_EQ(rowColours(row), expected) << "row " << row;
        }
    }
}

TEST_F(DrawTest, FoundTextHighlight) {
    std::string wide;
    for (int k = 0; k < 10; ++k) wide += "abcdefghij";
    openDocument({"one", "The quick brown fox", wide, "four"});
    struct Case {
        const char* what;
        int16_t leftColumn, foundLine, foundColumn;
        const char* searchText;
        int16_t markStart, markEnd;
        int16_t row;
        std::string colours;
    };
    // clang-format off
    const Case cases[] = {
        {"inside the screen", 1, 2, 5, "QUICK", 0, 0, 3, "4t5f71t"},
        {"shifted by the left column", 3, 2, 5, "QUICK", 0, 0, 3, "2t5f73t"},
        {"starting left of the left column", 6, 2, 5, "QUICK", 0, 0, 3, "80t"},
        {"cut at column 80", 1, 3, 78, "HIJKL", 0, 0, 4, "77t3f"},
        {"starting in column 80", 1, 3, 80, "JKL", 0, 0, 4, "79t1f"},
        {"starting in column 80 of a shifted row", 11, 3, 90, "J", 0, 0, 4, "79t1f"},
        {"over a marked line", 1, 2, 5, "QUICK", 2, 2, 3, "4m5f10m61t"},
        {"past the end of its line", 1, 2, 17, "FOXES", 0, 0, 3, "16t3f61t"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewState.leftColumn = c.leftColumn;
        viewState.foundLine = c.foundLine;
        viewState.foundColumn = c.foundColumn;
        viewState.searchText = c.searchText;
        viewState.markStart = c.markStart;
        viewState.markEnd = c.markEnd;
        draw(1);
        EXPECT_EQ(rowColours(c.row), colours(c.colours));
        EXPECT_EQ(rowColours(c.row + 1), colours("80t")) << "the row below";
    }
    EXPECT_EQ(rowText(3), "The quick brown fox") << "the document's own characters";
}

TEST_F(DrawTest, NoColoursWhenNeitherMarkNorMatchIsOnScreen) {
    openDocument(numberedLines(40));
    viewState.foundLine = 5;
    viewState.foundColumn = 1;
    viewState.searchText = "LINE";
    draw(10);
    for (int16_t row = 2; row <= 24; ++row) EXPECT_EQ(rowColours(row), colours("80t"));
}

// Screen columns are document columns leftColumn + j - 1: a dot over each multiple of ten,
// its tens in front and its 0 behind; "+" stands for code 216 and "-" for code 209.
TEST(Ruler, LineForTheLeftColumn) {
    struct Case {
        int16_t leftColumn;
        std::string picture;
    };
    // clang-format off
    const Case cases[] = {
        {1, "----+---1.0---+---2.0---+---3.0---+---4.0---+---5.0---+---6.0---+---7.0---+---8."},
        {10, ".0---+---2.0---+---3.0---+---4.0---+---5.0---+---6.0---+---7.0---+---8.0---+----"},
        {15, "+---2.0---+---3.0---+---4.0---+---5.0---+---6.0---+---7.0---+---8.0---+---9.0---"},
        {91, "----+--10.0---+--11.0---+--12.0---+--13.0---+--14.0---+--15.0---+--16.0---+--17."},
    };
    // clang-format on
    viewState.rulerPattern = buildRulerPattern();
    for (const Case& c : cases) {
        SCOPED_TRACE("leftColumn " + std::to_string(c.leftColumn));
        buildRulerLine(c.leftColumn);
        std::string picture = viewState.rulerLine;
        // The cast is needed because plain char may be signed, and then the codes 209 and 216
        // would compare as negative numbers.
        for (char& ch : picture) {
            if (static_cast<uint8_t>(ch) == 209) ch = '-';
            if (static_cast<uint8_t>(ch) == 216) ch = '+';
        }
        EXPECT_EQ(picture, c.picture);
        EXPECT_EQ(viewState.rulerBuiltFor, c.leftColumn);
    }
}

TEST_F(DrawTest, RulerOnRowOneIsBuiltOnlyWhenTheColumnChanged) {
    openDocument(numberedLines(5));
    viewState.rulerOn = 1;
    viewState.leftColumn = 15;
    draw(1);
    EXPECT_EQ(viewState.rulerBuiltFor, 15);
    EXPECT_EQ(SCRCHAR(1, 1), 216);
    EXPECT_EQ(rowColours(1), colours("80b"));

    // rulerBuiltFor still equals the left column, so the next drawing must leave this planted line
    // alone; a rebuild would replace the R's.
    viewState.rulerLine = std::string(80, 'R');  // the kept line is shown as it stands
    draw(1);
    EXPECT_EQ(rowText(1), std::string(80, 'R'));
}

TEST_F(DrawTest, PointerShownAgainOnItsCell) {
    openDocument(numberedLines(5));
    struct Case {
        int16_t buttons, rulerOn;
        bool shown;
    };
    const Case cases[] = {{2, 0, true}, {-1, 0, false}, {0, 0, false}, {2, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("buttons " + std::to_string(c.buttons) + " ruler " +
                     std::to_string(c.rulerOn));
        mouse = MouseState{};
        // The mouse counts eight units to a cell: 77 / 8 is 9 and 33 / 8 is 4, which counted from
        // 1 are column 10 and row 5.
        mouse.x = 77;  // row 5, column 10, off the cell's middle
        mouse.y = 33;
        viewState.mouseButtons = c.buttons;
        viewState.rulerOn = c.rulerOn;
        draw(1);
        EXPECT_EQ(mouse.visible, c.shown);
        // The position has to survive the drawing also in the cases where the pointer stays
        // hidden.
        int16_t row = 0, column = 0;
        MSSTATE(row, column);
        EXPECT_EQ(row, 5);
        EXPECT_EQ(column, 10);
    }
}

TEST_F(DrawTest, LargerScreensShowMoreLines) {
    openDocument(numberedLines(60));
    struct Case {
        int16_t textRows;
        std::string lastRowText;
    };
    const Case cases[] = {{38, "line 41"}, {45, "line 48"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("textRows " + std::to_string(c.textRows));
        viewState.textRows = c.textRows;
        SETROWS(static_cast<int16_t>(c.textRows + 5));
        draw(1);
        EXPECT_EQ(rowText(c.textRows + 4), c.lastRowText);
        EXPECT_EQ(TAKELEFT(rowText(c.textRows + 5), 2), "==");
        EXPECT_EQ(rowText(c.textRows + 3), "line " + std::to_string(c.textRows + 2));
    }
}

// The drawing asks the read window for 4000 bytes from the top line on a 25-row screen and
// for 5000 on the larger ones: a window that reaches 4000 bytes serves only the first.
TEST_F(DrawTest, WindowSpanFollowsTheScreenSize) {
    openDocument(numberedLines(60));
    struct Case {
        int16_t textRows;
        const char* firstRow;
    };
    const Case cases[] = {{20, "LINE 1"}, {38, "line 1"}, {45, "line 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("textRows " + std::to_string(c.textRows));
        // The planted window has the layout of the file but "LINE" in capitals, so row 2 tells
        // whether the drawing used the window or read the file again.
        std::string stale = std::string(100, 'P');
        for (const std::string& line : numberedLines(60)) stale += "LINE" + line.substr(4) + "\r\n";
        textWindow.winStart = 1;
        // The text starts at byte 101, so a request for 4000 bytes ends within this limit, while
        // one for 5000 goes beyond it and forces a new read.
        textWindow.winEnd = 101 + 4000;
        textWindow.text = stale;
        viewState.textRows = c.textRows;
        SETROWS(static_cast<int16_t>(c.textRows + 5));
        draw(1);
        EXPECT_EQ(rowText(2), c.firstRow);
    }
}

TEST_F(DrawTest, DocumentWithoutLinesShowsOnlyTheBars) {
    // The end mark is the first byte of the text, so the index has no lines and the top line is 0.
    openText("\x1a");
    draw(0);
    EXPECT_EQ(rowText(1), plainHelp);
    for (int16_t row = 2; row <= 24; ++row) EXPECT_EQ(rowText(row), "") << "row " << row;
    EXPECT_EQ(rowText(25),
              "==ZELO manual                   07/15/93 10:00 Line     0:    0 Col    1:   0===");
}

TEST_F(DrawTest, LineOfNegativeLengthIsDrawnEmpty) {
    openText("AB\r\r\nCD\r\n");  // the second CR follows the first directly
    // Each of the three CRs ends a line. The row checks below mean nothing unless the index
    // agrees, hence the assertion.
    ASSERT_EQ(lineIndex.lineCount, 3);
    draw(1);
    EXPECT_EQ(rowText(2), "AB");
    EXPECT_EQ(rowText(3), "");
    EXPECT_EQ(rowText(4), "CD");
}

// Lines of 10000 and 60000 bytes: a screen of them needs far more bytes than the read window
// holds after the top line, yet every row shows its line from the left column on, and a
// match on a row past the window is highlighted.
TEST_F(DrawTest, EveryRowShowsItsLineWhateverTheLinesLengths) {
    for (int32_t width : {10000, 60000}) {
        std::vector<std::string> lines;
        for (int k = 1; k <= 30; ++k) {
            std::string number = std::to_string(k);
            std::string filler(static_cast<size_t>(width) - 2 * number.size() - 2,
                               static_cast<char>('a' + k % 26));
            lines.push_back("<" + number + filler + number + ">");
        }
        openDocument(lines);
        // leftColumn is a 16-bit number: the far right of the 60000-byte lines is out of reach.
        for (int16_t left : {int16_t{1}, static_cast<int16_t>(std::min(width - 79, 30000))}) {
            SCOPED_TRACE("width " + std::to_string(width) + " leftColumn " + std::to_string(left));
            viewState.leftColumn = left;
            viewState.foundLine = 25;
            viewState.foundColumn = static_cast<int16_t>(left + 70);
            viewState.searchText = "AAAA";
            draw(3);
            for (int16_t row = 2; row <= 24; ++row)
                EXPECT_EQ(rowText(row), lines[static_cast<size_t>(row)].substr(left - 1, 80))
                    << "row " << row;
            EXPECT_EQ(rowColours(24), colours("70t4f6t"));
        }
    }
}

}  // namespace
}  // namespace zelo
