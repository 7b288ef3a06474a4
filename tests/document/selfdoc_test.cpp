// SELFDOC and LOADLOGO on small bound copies built byte by byte: the index found behind a first
// block of any length, the entries made file positions, the document written as plain lines,
// the logo's glyphs loaded, and every damaged layout ending with its message and code 255.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "../fixtures/bound_copy.h"
#include "document/boundcopy.h"
#include "document/lines.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shared/settings.h"
#include "shared/viewstate.h"
#include "startup/patch.h"
#include "startup/selfdoc.h"

using namespace zelo;

namespace {

// The blanks tell the two trims apart: the title read from this slot keeps its two leading blanks
// and loses the padding before the closing marks, as the first test expects.
const Text TitleSlot = "<1>=<<  Manual of the month       >>";
const Text DateSlot = "<2>=<<12/24/99 18:30>>";

// Each test writes a copy's bytes to a file, points runningCopyFile at it and calls SELFDOC or
// LOADLOGO in this process. Both work on globals, so SetUp resets those that one test could leave
// changed for the next. It does not reset terminal.termRows, so a logo test has to set that
// itself.
class BuiltIn : public ::testing::Test {
protected:
    fixture::TempDir dir;

    void SetUp() override {
        terminal.plainOutput = true;
        startupOptions.startLine = 1;
        screen = ScreenModel{};
        logoText.clear();
    }
    // The copy lives in this fixture's own directory, so the path must not outlast the test.
    void TearDown() override { runningCopyFile = "/proc/self/exe"; }

    // The file gets no execute permission because it is only read as data and never started.
    void useCopy(const std::string& bytes) {
        fixture::writeFile(dir.file("copy"), bytes);
        runningCopyFile = dir.file("copy");
    }

    // SELFDOC on `bytes`; what it wrote to standard output.
    std::string viewed(const std::string& bytes) {
        useCopy(bytes);
        ::testing::internal::CaptureStdout();
        SELFDOC(TitleSlot, DateSlot);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(BuiltIn, FillsTheIndexAndTheSourceAndShowsTheLines) {
    fixture::BoundCopy copy = fixture::boundCopyOf({"first line", "", "caf\x82 au lait"});
    // Byte 0x82 is é in code page 437 and comes out as two bytes of UTF-8.
    EXPECT_EQ(viewed(copy.bytes()), "first line\n\ncafé au lait\n");
    EXPECT_EQ(documentSource.title, "  Manual of the month");
    EXPECT_EQ(documentSource.dateText, "12/24/99 18:30");
    EXPECT_EQ(documentSource.basePos, copy.basePos());
    EXPECT_EQ(lineIndex.lineCount, 3);
    // Widths count the document's own bytes, one per character: "café au lait" is 12, although its
    // UTF-8 output takes 13.
    EXPECT_EQ(lineIndex.maxWidth, 12);
    for (int k = 0; k <= 3; ++k)
        EXPECT_EQ(lineIndex.entries[k], copy.lineEnds[static_cast<size_t>(k)] + copy.basePos())
            << "entry " << k;
}

// The sum is 84016 + 62 = 84078 for the start of the index, which takes 10 bytes of head and 4 for
// each of 1668 line ends, 6682 in all: 84078 + 6682 = 90760.
TEST_F(BuiltIn, LayoutOfThisSystemGivesItsPositions) {
    // The image of 84016 bytes, the 62-byte logo block and 1667 lines put the text at 90760.
    std::vector<std::string> lines;
    for (int k = 1; k <= 1667; ++k) {
        std::string line = "line " + std::to_string(k);
        lines.push_back(line + std::string(78 - line.size(), '.'));
    }
    fixture::BoundCopy copy = fixture::boundCopyOf(lines);
    // An MZ header gives the size as 512-byte pages and the bytes used in the last one: 164 * 512
    // + 48 = 84016, which must equal the resize below for the appended data to be found.
    copy.image = "MZ" + fixture::le16(48) + fixture::le16(165);
    copy.image.resize(84016, 'x');
    // An empty logo block is 6 bytes. Three glyphs at 17 each (a code and 16 rows) and 5 bytes of
    // text make 6 + 51 + 5 = 62.
    copy.logo = fixture::logoBlock(
        {{221, std::string(16, 'a')}, {222, std::string(16, 'b')}, {224, std::string(16, 'c')}},
        " \xdd\xde\xe0 ");
    ASSERT_EQ(copy.logo.size(), 62u);

    std::string out = viewed(copy.bytes());
    EXPECT_EQ(documentSource.basePos, 90760);
    EXPECT_EQ(lineIndex.entries[0], 90759);
    EXPECT_EQ(lineIndex.entries[1], 90839);
    EXPECT_EQ(lineIndex.entries[2], 90919);
    EXPECT_EQ(lineLength(1), 78);
    // The document spans several read blocks; every line comes out whole and in order.
    std::string expected;
    for (const std::string& line : lines) expected += line + "\n";
    EXPECT_EQ(out, expected);
}

TEST_F(BuiltIn, StartLineIsKeptInsideTheDocument) {
    fixture::BoundCopy copy = fixture::boundCopyOf({"a", "b", "c"});
    startupOptions.startLine = 99;
    viewed(copy.bytes());
    EXPECT_EQ(viewState.topLine, 3);
    EXPECT_EQ(viewState.leftColumn, 1);

    startupOptions.startLine = 0;
    viewed(copy.bytes());
    EXPECT_EQ(viewState.topLine, 1);
}

TEST_F(BuiltIn, DocumentWithoutLinesOpensEmpty) {
    EXPECT_EQ(viewed(fixture::boundCopyOf({}).bytes()), "");
    EXPECT_EQ(lineIndex.lineCount, 0);
    EXPECT_EQ(viewState.topLine, 0);
}

// The index may end at the file's last byte (no text behind it at all), and a line's CR may be
// the file's last byte (no LF or end-of-file mark after it): both are whole layouts.
TEST_F(BuiltIn, AnIndexOrALineEndingAtTheFileEndIsWhole) {
    fixture::BoundCopy noText = fixture::boundCopyOf({});
    // This drops the end-of-file mark too, so basePos equals the file's size.
    noText.text.clear();
    EXPECT_EQ(viewed(noText.bytes()), "");
    EXPECT_EQ(documentSource.basePos, static_cast<int32_t>(noText.bytes().size()));
    EXPECT_EQ(lineIndex.lineCount, 0);

    fixture::BoundCopy lastCr = fixture::boundCopyOf({"one", "two"});
    // The two bytes dropped are the last LF and the end-of-file mark. The last line end then
    // equals the text's size, the highest value that is accepted.
    lastCr.text.resize(lastCr.text.size() - 2);
    ASSERT_EQ(lastCr.lineEnds.back(), static_cast<int32_t>(lastCr.text.size()));
    EXPECT_EQ(viewed(lastCr.bytes()), "one\ntwo\n");
    EXPECT_EQ(lineIndex.lineCount, 2);
}

// ---- The plain program (an image with nothing behind it)

// Into a pipe, the plain program's input goes on byte for byte: no conversion, no line limit.
TEST_F(BuiltIn, ThePlainProgramPassesItsInputThroughUnchanged) {
    useCopy(fixture::boundCopyOf({"x"}).image);
    // The slots matter: the same bare image with rewritten slots is refused as a copy that has
    // lost its document, as the first damaged case shows.
    const PatchArea built = patchArea();  // this test program's slots, as the build made them
    // Conversion would change this input in several places: the CR LF, the escapes, the tab, the
    // 0x1a in the middle and the missing last line end.
    const std::string input = "raw\r\nbytes \x1b[1mbold\x1b[m \xff\tand\x1a no end";
    fixture::writeFile(dir.file("input"), input);
    struct Case {
        const char* fileSpec;
        const char* from;
    };
    const Case cases[] = {
        {"", "standard input"}, {"-", "standard input, named"}, {"input", "file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        ::remove(dir.file("output").c_str());
        // Only the named file needs the directory in front; the empty name and "-" must reach
        // SELFDOC as they are.
        startupOptions.fileSpec = c.fileSpec[0] == 'i' ? dir.file(c.fileSpec) : c.fileSpec;
        // The statement runs in a child process, so reopening the streams leaves the test's own
        // alone. SELFDOC has to end the program itself, since returning would fail the check, and
        // code 3 keeps a failed reopening from passing as success.
        EXPECT_EXIT(
            {
                if (!std::freopen(dir.file("input").c_str(), "r", stdin) ||
                    !std::freopen(dir.file("output").c_str(), "w", stdout))
                    std::_Exit(3);
                SELFDOC(built.titleSlot, built.dateSlot);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(fixture::readFile(dir.file("output")), input);
    }
}

// ---- Damaged copies ----------------------------------------------------------------------

struct Damage {
    // The name only labels a failure; the message is a pattern to be found in what the child
    // writes to stderr.
    const char* name;
    std::string bytes;
    const char* message;
};

// The cases follow the layout from front to back: image header, logo block, index head, line ends,
// text. Each spoils one thing in a whole copy, so the message shows which check caught it.
std::vector<Damage> damagedCopies() {
    fixture::BoundCopy good = fixture::boundCopyOf({"alpha", "beta", "gamma"});
    std::string whole = good.bytes();
    // Works on a fresh copy of the good parts, so no damage carries over into the next case.
    auto with = [&good](auto spoil) {
        fixture::BoundCopy copy = good;
        spoil(copy);
        return copy.bytes();
    };
    // The index here is 10 + 4 * 4 = 26 bytes, so a cut at 6 falls in its head and one at 16 among
    // the line ends. The good line ends are -1, 6, 12 and 19 in a text of 21 bytes; the decreasing
    // case turns 12 into 3, and the last case turns 19 into 22.
    size_t indexAt = good.image.size() + good.logo.size();
    return {
        {"image only, its slots written by the binder", good.image,
         "No document is bound to this copy"},
        {"no image header", "just some text\r\n", "Damaged program header"},
        {"cut inside the logo block length", good.image + "\x06", "bad length of the logo block"},
        {"logo block shorter than its length",
         with([](auto& c) { c.logo = fixture::le32(3) + "xy"; }), "bad length of the logo block"},
        {"logo block past the end", with([](auto& c) { c.logo = fixture::le32(1 << 20) + "xy"; }),
         "bad length of the logo block"},
        {"logo block and no index", whole.substr(0, indexAt), "index block is cut off"},
        {"cut inside the index head", whole.substr(0, indexAt + 6), "index block is cut off"},
        {"cut inside the line ends", whole.substr(0, indexAt + 16),
         "index runs past the end of the file"},
        {"cut one byte short of the index", whole.substr(0, indexAt + good.index().size() - 1),
         "index runs past the end of the file"},
        {"line count above 16000", with([](auto& c) { c.lineCount = 16001; }),
         "line count is out of range"},
        {"negative line count", with([](auto& c) { c.lineCount = -2; }),
         "line count is out of range"},
        {"wrong line count", with([](auto& c) { c.lineCount = 2; }), "block length does not match"},
        {"negative widest line", with([](auto& c) { c.widest = -1; }), "widest line is negative"},
        {"first line end not -1", with([](auto& c) { c.lineEnds[0] = 0; }),
         "first line end is not -1"},
        {"decreasing line ends", with([](auto& c) { c.lineEnds[2] = c.lineEnds[1] - 3; }),
         "line ends do not increase"},
        {"equal line ends", with([](auto& c) { c.lineEnds[3] = c.lineEnds[2]; }),
         "line ends do not increase"},
        {"line end past the text",
         with([](auto& c) { c.lineEnds[3] = static_cast<int32_t>(c.text.size()) + 1; }),
         "line ends run past the text"},
    };
}

TEST_F(BuiltIn, DamagedCopiesEndWithTheirMessage) {
    for (const Damage& damage : damagedCopies()) {
        SCOPED_TRACE(damage.name);
        useCopy(damage.bytes);
        EXPECT_EXIT(SELFDOC(TitleSlot, DateSlot), ::testing::ExitedWithCode(255), damage.message);
    }
}

// ---- The logo ------------------------------------------------------------------------------

std::string rows(char first) {
    // Sixteen different rows per glyph, so a shifted or swapped bitmap shows up in the comparison.
    std::string bitmap;
    for (int r = 0; r < 16; ++r) bitmap += static_cast<char>(first + r);
    return bitmap;
}

TEST_F(BuiltIn, LogoLoadsEachGlyphAndGivesItsText) {
    fixture::BoundCopy copy = fixture::boundCopyOf({"x"});
    copy.logo = fixture::logoBlock({{221, rows('A')}, {222, rows('a')}}, " \xdd\xde!");
    useCopy(copy.bytes());
    terminal.termRows = 50;
    // No file of this name is made in the test; the glyphs come from the running copy.
    LOADLOGO("OWLMARK.ADD", 1, logoText);
    EXPECT_EQ(logoText, " \xdd\xde!");
    ASSERT_TRUE(screen.glyphLoaded[221] && screen.glyphLoaded[222]);
    EXPECT_EQ(std::string(screen.glyphs[221], screen.glyphs[221] + 16), rows('A'));
    EXPECT_EQ(std::string(screen.glyphs[222], screen.glyphs[222] + 16), rows('a'));
    EXPECT_FALSE(screen.glyphLoaded[224]);
}

TEST_F(BuiltIn, BlockNumberTwoReadsTheBlockBehindTheFirst) {
    fixture::BoundCopy copy = fixture::boundCopyOf({"x"});
    // The first block has to be stepped over by its length, and its glyph 1 must stay unloaded.
    copy.logo = fixture::logoBlock({{1, rows('A')}}, "first") +
                fixture::logoBlock({{2, rows('B')}}, "second");
    useCopy(copy.bytes());
    terminal.termRows = 50;
    LOADLOGO("OWLMARK.ADD", 2, logoText);
    EXPECT_EQ(logoText, "second");
    EXPECT_TRUE(screen.glyphLoaded[2]);
    EXPECT_FALSE(screen.glyphLoaded[1]);
}

TEST_F(BuiltIn, LogoIsLeftOutWithoutVgaOrWithoutAppendedData) {
    fixture::BoundCopy copy = fixture::boundCopyOf({"x"});
    copy.logo = fixture::logoBlock({{221, rows('A')}}, "L");
    useCopy(copy.bytes());
    // With 25 rows the logo is skipped although the block is whole; the other logo tests set 50 to
    // have it loaded.
    terminal.termRows = 25;
    LOADLOGO("OWLMARK.ADD", 1, logoText);
    EXPECT_EQ(logoText, "");
    EXPECT_FALSE(screen.glyphLoaded[221]);

    useCopy(copy.image);
    terminal.termRows = 50;
    LOADLOGO("OWLMARK.ADD", 1, logoText);
    EXPECT_EQ(logoText, "") << "the missing document is SELFDOC's to report";
}

TEST_F(BuiltIn, LogoBlockWithMoreThanFiveGlyphsIsDamaged) {
    fixture::BoundCopy copy = fixture::boundCopyOf({"x"});
    std::vector<std::pair<int, std::string>> six;
    // Six well-formed glyphs, one above the limit, so the count alone is what gets the block
    // refused.
    for (int g = 0; g < 6; ++g) six.push_back({200 + g, rows('A')});
    copy.logo = fixture::logoBlock(six, "");
    useCopy(copy.bytes());
    terminal.termRows = 50;
    EXPECT_EXIT(LOADLOGO("OWLMARK.ADD", 1, logoText), ::testing::ExitedWithCode(255),
                "Damaged logo block");
}

}  // namespace
