// Copy and print on a document in a temporary directory: the bytes WRITERNG writes for a line
// range, append and overwrite, the printer strings around a print, and COPYDLG's questions
// answered with queued keys.
#include "dialogs/copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../fixtures/document_file.h"
#include "../fixtures/dos_keys.h"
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
using fixture::rowText;
using fixture::typeKeys;

constexpr int16_t PromptRow = 25;

class CopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive.enter();
        if (lineIndex.entries == nullptr) allocateLineIndex();
        SETROWS(25);
        viewState = ViewState{};
        colorScheme = ColorScheme{};
        printerSettings = PrinterSettings{};
        mouse = MouseState{};
        screen.pendingKeys.clear();
        quoteText = "\"";
        escText = "\x1b";
        promptFormat = "\\" + BLANKS(78) + "\\";
        SETCOLOR(15, 0);
        CLRSCRN();
        openLines({"0123456789", "", "abcde"});
    }
    void TearDown() override { FCLOSE(); }

    // The lines with CR LF, then the end-of-file mark, behind a few bytes of something else.
    void openLines(const std::vector<std::string>& lines) {
        FCLOSE();
        fixture::openDocumentFile(dir, "MZ-image", fixture::crLfText(lines) + '\x1a');
    }
    void numberedLines(int count) { openLines(fixture::numberedLines(count, "L")); }
    std::string fileBytes(const std::string& name) { return fixture::readFile(dir / name); }
    void writeFile(const std::string& name, const std::string& bytes) { fixture::writeFile(dir / name, bytes); }
    void write(int16_t first, int16_t last, const Text& name, const Text& mode) {
        WRITERNG(first, last, name, mode);
    }

    fixture::TempDrive drive{"copy"};
    const fs::path dir = drive.root;
};

// "L<from>" to "L<to>" as a copy of those lines holds them.
std::string linesText(int from, int to) { return fixture::copiedLines(fixture::numberedLines(to, "L"), from, to); }

// Lines of 10, 0 and 5 characters: the text with CR LF between the lines and the last line's
// CR without its LF; a last line beyond the document stops at its last line.
TEST_F(CopyTest, ALineRangeIsWrittenByteForByte) {
    struct Case {
        int16_t first, last;
        const char* bytes;
        const char* message;
    };
    const Case cases[] = {
        {1, 3, "0123456789\r\n\r\nabcde\r", "Copying 20 bytes to C:\\OUT.TXT"},
        {1, 1, "0123456789\r", "Copying 11 bytes to C:\\OUT.TXT"},
        {2, 2, "\r", "Copying 1 bytes to C:\\OUT.TXT"},
        {3, 3, "abcde\r", "Copying 6 bytes to C:\\OUT.TXT"},
        {2, 23, "\r\nabcde\r", "Copying 8 bytes to C:\\OUT.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("lines " + std::to_string(c.first) + " to " + std::to_string(c.last));
        write(c.first, c.last, "C:\\OUT.TXT", "O");
        EXPECT_EQ(fileBytes("out.txt"), c.bytes);
        EXPECT_EQ(rowText(PromptRow), c.message);
    }
}

TEST_F(CopyTest, AppendGoesOnRightAfterTheCrOfTheEarlierCopyAndOverwriteStartsAfresh) {
    writeFile("out.txt", "an older and much longer file");
    write(1, 1, "C:\\OUT.TXT", "O");
    write(3, 3, "C:\\OUT.TXT", "A");
    EXPECT_EQ(fileBytes("out.txt"), "0123456789\rabcde\r");
    write(3, 3, "C:\\OUT.TXT", "O");
    EXPECT_EQ(fileBytes("out.txt"), "abcde\r");
    write(2, 2, "C:\\NEW.TXT", "A");
    EXPECT_EQ(fileBytes("new.txt"), "\r") << "append creates a missing file";
}

TEST_F(CopyTest, AnEmptyDocumentWritesNoBytes) {
    openLines({});
    write(1, 23, "C:\\OUT.TXT", "O");
    EXPECT_TRUE(fs::exists(dir / "out.txt"));
    EXPECT_EQ(fileBytes("out.txt"), "");
    EXPECT_EQ(rowText(PromptRow), "Copying 0 bytes to C:\\OUT.TXT");

    // Its screen starts at top line 0: the screen choice has no line to start from either.
    viewState.topLine = 0;
    typeKeys("s");
    typeKeys("screen.txt\r");
    COPYDLG("COPY");
    EXPECT_TRUE(fs::exists(dir / "screen.txt"));
    EXPECT_EQ(fileBytes("screen.txt"), "");
    EXPECT_EQ(rowText(PromptRow), "Copying 0 bytes to C:\\SCREEN.TXT");
}

// The port here is a file, so every print is appended to it.
TEST_F(CopyTest, APrintIsWrappedInThePrinterStrings) {
    printerSettings = {.port = "C:\\PRINTER.OUT", .initT = "<T>", .initW = "<W>", .afterF = "<F>",
                       .afterP = "<P>"};
    struct Case {
        const char* what;
        int32_t maxWidth;
        int16_t first, last;
        const char* bytes;
    };
    const Case cases[] = {
        {"the whole document, widest line 80", 80, 1, 3, "<T>0123456789\r\n\r\nabcde\r<F>"},
        {"the whole document, widest line 81", 81, 1, 3, "<W>0123456789\r\n\r\nabcde\r<F>"},
        {"a part", 80, 2, 3, "<T>\r\nabcde\r<P>"},
        {"a screen from line 1 past the end", 80, 1, 23, "<T>0123456789\r\n\r\nabcde\r<P>"},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lineIndex.maxWidth = c.maxWidth;
        write(c.first, c.last, "C:\\PRINTER.OUT", "A");
        expected += c.bytes;
        EXPECT_EQ(fileBytes("printer.out"), expected);
    }
}

TEST_F(CopyTest, OnlyTheExactPortNameGetsThePrinterStrings) {
    printerSettings.port = "C:\\PRINTER.OUT";
    printerSettings.initT = "<T>";
    write(3, 3, "C:\\printer.out", "O");
    EXPECT_EQ(fileBytes("printer.out"), "abcde\r");
    write(3, 3, "C:\\PRINTER.OUT", "O");
    EXPECT_EQ(fileBytes("printer.out"), "<T>abcde\r\f");
}

TEST_F(CopyTest, TheRangeQuestionOffersTheMarkOnlyWhileLinesAreMarked) {
    struct Case {
        int16_t markStart;
        const char* question;
    };
    for (Case c : {Case{0, "COPY <F>ile or <S>creen (F, S, or Esc)?"},
                   Case{2, "COPY <F>ile, <M>arked text, or <S>creen (F, M, S, or Esc)?"}}) {
        viewState.markStart = c.markStart;
        viewState.markEnd = c.markStart;
        typeKeys("\x1b");
        COPYDLG("COPY");
        EXPECT_EQ(rowText(PromptRow), c.question);
        for (int16_t column = 1; column <= 80; ++column) ASSERT_EQ(SCRATTR(PromptRow, column), 0x1F);
        EXPECT_EQ(screen.colorAttr, 0x0F);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "nothing but the document";
}

TEST_F(CopyTest, KeysThatAnswerNothingSoundTheBellAndTheQuestionWaitsOn) {
    int32_t beeps = screen.beepCount;
    typeKeys("mx");
    screen.pendingKeys.push_back(fixture::dosKey::F1);
    typeKeys("f");
    typeKeys("whole.txt\r");
    COPYDLG("COPY");
    EXPECT_EQ(screen.beepCount, beeps + 3);
    EXPECT_EQ(fileBytes("whole.txt"), "0123456789\r\n\r\nabcde\r");
    EXPECT_EQ(rowText(PromptRow), "Copying 20 bytes to C:\\WHOLE.TXT");
    EXPECT_EQ(screen.colorAttr, 0x0F);
}

TEST_F(CopyTest, EachChoiceWritesItsLines) {
    numberedLines(60);
    struct Case {
        const char* what;
        int16_t rows;
        int16_t topLine;
        const char* key;
        int from, to;
    };
    const Case cases[] = {
        {"the file", 25, 7, "F", 1, 60},
        {"the mark, lower case", 25, 7, "m", 3, 9},
        {"the screen of 25 rows", 25, 5, "s", 5, 27},
        {"the screen of 43 rows", 43, 5, "S", 5, 45},
        {"the screen of 50 rows", 50, 5, "s", 5, 52},
        {"the screen near the end", 25, 50, "s", 50, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SETROWS(c.rows);
        viewState.textRows = static_cast<int16_t>(c.rows - 5);
        viewState.topLine = c.topLine;
        viewState.markStart = 3;
        viewState.markEnd = 9;
        typeKeys(c.key);
        typeKeys("part.txt\r");
        if (fs::exists(dir / "part.txt")) typeKeys("o");
        COPYDLG("COPY");
        EXPECT_EQ(fileBytes("part.txt"), linesText(c.from, c.to));
    }
}

TEST_F(CopyTest, AnExistingFileIsAppendedToOverwrittenOrLeftAlone) {
    struct Case {
        const char* keys;   // after the question appears
        const char* bytes;
    };
    const Case cases[] = {
        {"xA", "kept\rabcde\r"},
        {"a", "kept\rabcde\r"},
        {"o", "abcde\r"},
        {"zO", "abcde\r"},
        {"q\x1b", "kept\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        writeFile("old.txt", "kept\r");
        viewState.markStart = 3;
        viewState.markEnd = 3;
        int32_t beeps = screen.beepCount;
        typeKeys("m");
        typeKeys("old.txt\r");
        typeKeys(c.keys);
        COPYDLG("COPY");
        EXPECT_EQ(fileBytes("old.txt"), c.bytes);
        EXPECT_EQ(screen.beepCount, beeps) << "other keys are ignored without a sound";
    }
    EXPECT_EQ(rowText(PromptRow), "File already exists (A=append, O=overwrite, Esc=stop)?");
}

// A copy writes only the entry of the name typed, or one differing from it in letter case alone:
// a longer name or one with the same 8.3 form is another file, left alone and not asked about.
// "o" follows every name, so a question asked wrongly would overwrite the other file.
TEST_F(CopyTest, ACopyWritesOnlyTheTypedName) {
    struct Case {
        const char* present;
        const char* typed;
        const char* written;     // the file that holds the copy afterwards
        bool asked;
        const char* message;
    };
    const Case cases[] = {
        {"report.txt", "report.txt.bak", "report.txt.bak", false, "Copying 20 bytes to C:\\REPORT.TXT"},
        {"notes.txt.gpg", "NOTES.TXT", "notes.txt", false, "Copying 20 bytes to C:\\NOTES.TXT"},
        {"verylongname.txt", "VERYLONGNAMEX.TXT", "verylongnamex.txt", false, "Copying 20 bytes to C:\\VERYLONG.TXT"},
        {"verylong.tex", "verylongname.text", "verylongname.text", false, "Copying 20 bytes to C:\\VERYLONG.TEX"},
        {"Report.Txt", "REPORT.TXT", "Report.Txt", true, "Copying 20 bytes to C:\\REPORT.TXT"},
    };
    const std::string copied = "0123456789\r\n\r\nabcde\r";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " beside " + c.present);
        writeFile(c.present, "keep me");
        screen.pendingKeys.clear();
        typeKeys("f");
        typeKeys(std::string(c.typed) + "\r");
        typeKeys("o");
        COPYDLG("COPY");
        EXPECT_EQ(screen.pendingKeys.empty(), c.asked) << "the existing-file question";
        EXPECT_EQ(fileBytes(c.written), copied);
        if (!c.asked) {
            EXPECT_EQ(fileBytes(c.present), "keep me");
        }
        EXPECT_EQ(rowText(PromptRow), c.message);
        fs::remove(dir / c.present);
        fs::remove(dir / c.written);
    }
}

// The working directory is where a relative name is written, whatever its name holds and
// whatever sibling shares its upper-cased DOS form.
TEST_F(CopyTest, ARelativeNameIsWrittenInTheWorkingDirectoryItself) {
    fs::create_directories(dir / "cc" / "Foo");
    fs::create_directories(dir / "back" / "slash");
    struct Case { const char* cwd; const char* message; };
    const Case cases[] = {
        {"cc/foo", "Copying 20 bytes to C:\\CC\\FOO\\MYCOPY.TXT"},
        {"back\\slash", "Copying 20 bytes to C:\\BACK\\SLASH\\MYCOPY.TXT"},
        {"q?dir", "Copying 20 bytes to C:\\Q?DIR\\MYCOPY.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cwd);
        drive.enter(c.cwd);
        typeKeys("f");
        typeKeys("mycopy.txt\r");
        COPYDLG("COPY");
        EXPECT_EQ(fileBytes(fs::path(c.cwd) / "mycopy.txt"), "0123456789\r\n\r\nabcde\r");
        EXPECT_EQ(rowText(PromptRow), c.message);
    }
    EXPECT_TRUE(fs::is_empty(dir / "cc" / "Foo"));
    EXPECT_TRUE(fs::is_empty(dir / "back" / "slash"));
}

// Writing would replace or create what the entry is, so an entry of any kind gets the question;
// Esc leaves it as it was.
TEST_F(CopyTest, TheQuestionComesForAnEntryOfAnyKind) {
    writeFile("writeonly.txt", "kept");
    fs::permissions(dir / "writeonly.txt", fs::perms::owner_write);
    fs::create_symlink(dir / "target.txt", dir / "dangling.txt");
    for (const char* name : {"writeonly.txt", "dangling.txt"}) {
        SCOPED_TRACE(name);
        typeKeys("f");
        typeKeys(std::string(name) + "\r");
        typeKeys("\x1b");
        COPYDLG("COPY");
        EXPECT_EQ(rowText(PromptRow), "File already exists (A=append, O=overwrite, Esc=stop)?");
        EXPECT_TRUE(screen.pendingKeys.empty());
    }
    EXPECT_EQ(fileBytes("writeonly.txt"), "kept");
    EXPECT_FALSE(fs::exists(dir / "target.txt"));
}

// A name without an extension completes to "REPORT.", which names the file REPORT.
TEST_F(CopyTest, ANameWithoutExtensionNamesTheFileWithoutTheDot) {
    writeFile("report", "old\r");
    typeKeys("s");
    typeKeys("Report\r");
    typeKeys("a");
    COPYDLG("COPY");
    EXPECT_EQ(fileBytes("report"), "old\r0123456789\r\n\r\nabcde\r");
    EXPECT_FALSE(fs::exists(dir / "report."));
    EXPECT_EQ(rowText(PromptRow), "Copying 20 bytes to C:\\REPORT.");
}

TEST_F(CopyTest, PrintWritesToThePortAndAppendsEveryTime) {
    printerSettings.port = "PRINTOUT.TXT";
    printerSettings.initT = "\x1b@";
    viewState.markStart = 3;
    viewState.markEnd = 3;
    typeKeys("f");
    COPYDLG("PRINT");
    typeKeys("M");
    COPYDLG("PRINT");
    EXPECT_EQ(fileBytes("printout.txt"), "\x1b@0123456789\r\n\r\nabcde\r\f\x1b@abcde\r\f");
    EXPECT_EQ(rowText(PromptRow), "Copying 6 bytes to PRINTOUT.TXT");
}

TEST_F(CopyTest, PrintWithoutAPortWritesNothing) {
    printerSettings.port = "";
    int32_t beeps = screen.beepCount;
    viewState.mouseButtons = 2;
    mouse.leftPresses = 1;   // a click already made ends the message's wait
    typeKeys("f");
    COPYDLG("PRINT");
    EXPECT_EQ(screen.beepCount, beeps + 1);
    EXPECT_EQ(rowText(PromptRow), "No printer port is set; give one with /Pport or in ZELO.INI");
    EXPECT_EQ(screen.colorAttr, 0x0F);
}

}  // namespace
}  // namespace zelo
