// Copy and print on a document in a temporary directory: the bytes WRITERNG writes for a line
// range, append and overwrite, the printer strings around a print, COPYDLG's questions
// answered with queued keys, and destinations that fail: refused at once, reported on the
// prompt row, and left on disk as they were.
#include "dialogs/copy.h"

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
#include "platform/fileupdate.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "shared/viewstate.h"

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
        terminal.termRows = 25;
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
    void TearDown() override {
        FCLOSE();
        unnamedFilesAllowed = true;
    }

    // The lines with CR LF, then the end-of-file mark, behind a few bytes of something else.
    void openLines(const std::vector<std::string>& lines) {
        FCLOSE();
        fixture::openDocumentFile(dir, "MZ-image", fixture::crLfText(lines) + '\x1a');
    }
    void numberedLines(int count) { openLines(fixture::numberedLines(count, "L")); }
    std::string fileBytes(const std::string& name) { return fixture::readFile(dir / name); }
    std::vector<std::string> entries(const fs::path& in) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(in))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void writeFile(const std::string& name, const std::string& bytes) {
        fixture::writeFile(dir / name, bytes);
    }
    void write(int16_t first, int16_t last, const Text& name, const Text& mode) {
        WRITERNG(first, last, name, mode);
    }

    fixture::TempDrive drive{"copy"};
    const fs::path dir = drive.root;
};

// "L<from>" to "L<to>" as a copy of those lines to a file holds them.
std::string linesText(int from, int to) {
    return fixture::fileLines(fixture::numberedLines(to, "L"), from, to);
}

// Lines of 10, 0 and 5 characters: each line ended by LF; a last line beyond the document
// stops at its last line, and the end-of-file mark after it is never copied. The count is of
// the bytes written.
TEST_F(CopyTest, ALineRangeIsWrittenAsLinesEndedByLineFeeds) {
    struct Case {
        int16_t first, last;
        const char* bytes;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {1, 3, "0123456789\n\nabcde\n", "Copying 18 bytes to C:\\OUT.TXT"},
        {1, 1, "0123456789\n", "Copying 11 bytes to C:\\OUT.TXT"},
        {2, 2, "\n", "Copying 1 bytes to C:\\OUT.TXT"},
        {3, 3, "abcde\n", "Copying 6 bytes to C:\\OUT.TXT"},
        {2, 23, "\nabcde\n", "Copying 7 bytes to C:\\OUT.TXT"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("lines " + std::to_string(c.first) + " to " + std::to_string(c.last));
        write(c.first, c.last, "C:\\OUT.TXT", "O");
        EXPECT_EQ(fileBytes("out.txt"), c.bytes);
        EXPECT_EQ(rowText(PromptRow), c.message);
    }
    // A last CR without a LF after it (only the mark) ends the copy by itself.
    FCLOSE();
    fixture::openDocumentFile(dir, "MZ-image", "abc\r\x1a");
    write(1, 1, "C:\\OUT.TXT", "O");
    EXPECT_EQ(fileBytes("out.txt"), "abc\n");
    EXPECT_EQ(rowText(PromptRow), "Copying 4 bytes to C:\\OUT.TXT");
}

// A file gets the characters in UTF-8: the glyphs of the display's codes (box lines, accents,
// the glyphs of control codes) are what a Linux tool shows. The blocks read may cut a CR LF
// pair, and a line may be longer than a block.
TEST_F(CopyTest, ACopyToAFileHoldsTheCharactersInUtf8) {
    const std::string longLine(CopyBlock - 1, 'x');
    openLines({"caf\x82 \xc4\xc4\xb3 \x01\x1b", longLine, "y", std::string(CopyBlock + 7, 'z')});
    write(1, 4, "C:\\OUT.TXT", "O");
    const std::string expected = "caf\u00e9 \u2500\u2500\u2502 \u263a\u2190\n" + longLine +
                                 "\ny\n" + std::string(CopyBlock + 7, 'z') + "\n";
    EXPECT_EQ(fileBytes("out.txt"), expected);
    EXPECT_EQ(rowText(PromptRow),
              "Copying " + std::to_string(expected.size()) + " bytes to C:\\OUT.TXT");

    // The same to the printer port keeps the document's bytes.
    printerSettings.port = "C:\\PRINT.OUT";
    printerSettings.afterP.clear();
    write(1, 1, "C:\\PRINT.OUT", "A");
    EXPECT_EQ(fileBytes("print.out"), "caf\x82 \xc4\xc4\xb3 \x01\x1b\r\n");
}

TEST_F(CopyTest, AppendStartsALineOfItsOwnAfterTheEarlierCopyAndOverwriteStartsAfresh) {
    writeFile("out.txt", "an older and much longer file");
    write(1, 1, "C:\\OUT.TXT", "O");
    write(3, 3, "C:\\OUT.TXT", "A");
    EXPECT_EQ(fileBytes("out.txt"), "0123456789\nabcde\n");
    write(3, 3, "C:\\OUT.TXT", "O");
    EXPECT_EQ(fileBytes("out.txt"), "abcde\n");
    write(2, 2, "C:\\NEW.TXT", "A");
    EXPECT_EQ(fileBytes("new.txt"), "\n") << "append creates a missing file";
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
    printerSettings = {.port = "C:\\PRINTER.OUT",
                       .initT = "<T>",
                       .initW = "<W>",
                       .afterF = "<F>",
                       .afterP = "<P>"};
    struct Case {
        const char* what;
        int32_t maxWidth;
        int16_t first, last;
        const char* bytes;
    };
    // clang-format off
    const Case cases[] = {
        {"the whole document, widest line 80", 80, 1, 3, "<T>0123456789\r\n\r\nabcde\r\n<F>"},
        {"the whole document, widest line 81", 81, 1, 3, "<W>0123456789\r\n\r\nabcde\r\n<F>"},
        {"a part", 80, 2, 3, "<T>\r\nabcde\r\n<P>"},
        {"a screen from line 1 past the end", 80, 1, 23, "<T>0123456789\r\n\r\nabcde\r\n<P>"},
    };
    // clang-format on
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
    EXPECT_EQ(fileBytes("printer.out"), "abcde\n");
    write(3, 3, "C:\\PRINTER.OUT", "O");
    EXPECT_EQ(fileBytes("printer.out"), "<T>abcde\r\n\f");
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
        for (int16_t column = 1; column <= 80; ++column)
            ASSERT_EQ(SCRATTR(PromptRow, column), 0x1F);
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
    EXPECT_EQ(fileBytes("whole.txt"), "0123456789\n\nabcde\n");
    EXPECT_EQ(rowText(PromptRow), "Copying 18 bytes to C:\\WHOLE.TXT");
    EXPECT_EQ(screen.colorAttr, 0x0F);
}

TEST_F(CopyTest, EachChoiceWritesItsLines) {
    numberedLines(60);
    struct Case {
        const char* what;
        int16_t rows;
        int16_t terminalRows;  // a terminal shorter than the screen shows fewer lines
        int16_t topLine;
        const char* key;
        int from, to;
    };
    // clang-format off
    const Case cases[] = {
        {"the file", 25, 25, 7, "F", 1, 60},
        {"the mark, lower case", 25, 25, 7, "m", 3, 9},
        {"the screen of 25 rows", 25, 25, 5, "s", 5, 27},
        {"the screen of 43 rows", 43, 43, 5, "S", 5, 45},
        {"the screen of 50 rows", 50, 50, 5, "s", 5, 52},
        {"the screen near the end", 25, 25, 50, "s", 50, 60},
        {"the screen on a terminal of 20 rows", 25, 20, 5, "s", 5, 22},
        {"the screen on a terminal of 2 rows: the top line", 25, 2, 5, "s", 5, 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SETROWS(c.rows);
        terminal.termRows = c.terminalRows;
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
        const char* keys;  // after the question appears
        const char* bytes;
    };
    // clang-format off
    const Case cases[] = {
        {"xA", "kept\rabcde\n"},
        {"a", "kept\rabcde\n"},
        {"o", "abcde\n"},
        {"zO", "abcde\n"},
        {"q\x1b", "kept\r"},
    };
    // clang-format on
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
        const char* written;  // the file that holds the copy afterwards
        bool asked;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"report.txt", "report.txt.bak", "report.txt.bak", false, "Copying 18 bytes to C:\\REPORT.TXT"},
        {"notes.txt.gpg", "NOTES.TXT", "notes.txt", false, "Copying 18 bytes to C:\\NOTES.TXT"},
        {"verylongname.txt", "VERYLONGNAMEX.TXT", "verylongnamex.txt", false, "Copying 18 bytes to C:\\VERYLONG.TXT"},
        {"verylong.tex", "verylongname.text", "verylongname.text", false, "Copying 18 bytes to C:\\VERYLONG.TEX"},
        {"Report.Txt", "REPORT.TXT", "Report.Txt", true, "Copying 18 bytes to C:\\REPORT.TXT"},
    };
    // clang-format on
    const std::string copied = "0123456789\n\nabcde\n";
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
    struct Case {
        const char* cwd;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"cc/foo", "Copying 18 bytes to C:\\CC\\FOO\\MYCOPY.TXT"},
        {"back\\slash", "Copying 18 bytes to C:\\BACK\\SLASH\\MYCOPY.TXT"},
        {"q?dir", "Copying 18 bytes to C:\\Q?DIR\\MYCOPY.TXT"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cwd);
        drive.enter(c.cwd);
        typeKeys("f");
        typeKeys("mycopy.txt\r");
        COPYDLG("COPY");
        EXPECT_EQ(fileBytes(fs::path(c.cwd) / "mycopy.txt"), "0123456789\n\nabcde\n");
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
    EXPECT_EQ(fileBytes("report"), "old\r0123456789\n\nabcde\n");
    EXPECT_FALSE(fs::exists(dir / "report."));
    EXPECT_EQ(rowText(PromptRow), "Copying 18 bytes to C:\\REPORT.");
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
    EXPECT_EQ(fileBytes("printout.txt"), "\x1b@0123456789\r\n\r\nabcde\r\n\f\x1b@abcde\r\n\f");
    EXPECT_EQ(rowText(PromptRow), "Copying 7 bytes to PRINTOUT.TXT");
}

TEST_F(CopyTest, PrintWithoutAPortWritesNothing) {
    printerSettings.port = "";
    int32_t beeps = screen.beepCount;
    viewState.mouseButtons = 2;
    mouse.leftPresses = 1;  // a click already made ends the message's wait
    typeKeys("f");
    COPYDLG("PRINT");
    EXPECT_EQ(screen.beepCount, beeps + 1);
    EXPECT_EQ(rowText(PromptRow), "No printer port is set; give one with /Pport or in ZELO.INI");
    EXPECT_EQ(screen.colorAttr, 0x0F);
}

// ---- destinations that fail

using Names = std::vector<std::string>;
using testing::Eq;
using testing::ExitedWithCode;

// In a child that ends the death test: the copy's failure on standard error, exit code 0.
[[noreturn]] void reportCopy(const Text& name, const Text& mode) {
    int16_t first = 1;
    int16_t last = lineIndex.lineCount;
    Text failure = WRITERNG(first, last, name, mode);
    std::fputs(failure.c_str(), stderr);
    std::fflush(stderr);
    _exit(0);
}

// An open for writing would wait for a FIFO's reader for ever; the alarm ends a test that hangs.
TEST_F(CopyTest, ADestinationThatIsNoRegularFileIsRefusedAtOnce) {
    fs::create_directory(dir / "sub");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir / "tofifo");
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (dir / "sock").c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* name;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"C:\\FIFO", "Bad file name"},
        {"C:\\TOFIFO", "Bad file name"},
        {"C:\\SOCK", "Bad file name"},
        {"C:\\SUB", "Bad file name"},
        {"C:\\SUB\\*.*", "Bad file name"},
        {"C:\\NODIR\\OUT.TXT", "Path not found"},
        {"C:\\DOC.BIN", "File already open"},   // the document being read
        {"COM1:", "Device unavailable"},
    };
    // clang-format on
    alarm(20);
    for (const Case& c : cases) {
        for (const char* mode : {"O", "A"}) {
            SCOPED_TRACE(std::string(c.name) + " in mode " + mode);
            int16_t first = 1;
            int16_t last = 3;
            EXPECT_EQ(WRITERNG(first, last, c.name, mode), c.message);
        }
    }
    alarm(0);
    close(sock);
    EXPECT_EQ(entries(dir), (Names{"doc.bin", "fifo", "sock", "sub", "tofifo"}));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_EQ(fileBytes("doc.bin"), "MZ-image0123456789\r\n\r\nabcde\r\n\x1a");
}

// Root is made an ordinary user, so that a directory's permissions hold for it.
void becomeOrdinaryUser() {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                           setresuid(65534, 65534, 65534) != 0))
        _exit(3);
    // As a program started by that user: the change of user left /proc/self to root.
    prctl(PR_SET_DUMPABLE, 1);
}

// A file-size limit stops the copy halfway through: what was on disk before is there as it
// was, and nothing else is left behind, also where new content cannot go to a file without a
// name. The append starts at the end-of-file mark, so the bytes after it must come back too.
// A file of two names, or one in a directory that takes no new file, is written over in place
// and must get its old bytes back.
TEST_F(CopyTest, ACopyThatFailsHalfwayLeavesTheDiskAsItWas) {
    numberedLines(2000);
    const std::string old =
        "kept\r\n\x1a"
        "after the mark";
    struct Case {
        const char* what;
        const char* name;
        const char* mode;
        const char* secondName = nullptr;  // a hard link made to old.txt
        bool lockedDirectory = false;      // the file is locked/old.txt, copied to by a user
    };
    // clang-format off
    const Case cases[] = {
        {"append", "C:\\OLD.TXT", "A"},
        {"overwrite", "C:\\OLD.TXT", "O"},
        {"a new file", "C:\\NEW.TXT", "O"},
        {"a new file by append", "C:\\NEW.TXT", "A"},
        {"overwrite of a file of two names", "C:\\OLD.TXT", "O", "two.txt"},
        {"append to a file of two names", "C:\\OLD.TXT", "A", "two.txt"},
        {"overwrite in a directory that takes no new file", "C:\\LOCKED\\OLD.TXT", "O", nullptr, true},
    };
    // clang-format on
    auto limitedCopy = [](const char* name, const char* mode, bool asUser) {
        if (asUser) becomeOrdinaryUser();
        rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        reportCopy(name, mode);
    };
    for (bool unnamed : {true, false}) {
        unnamedFilesAllowed = unnamed;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (unnamed ? "" : ", named files only"));
            writeFile("old.txt", old);
            Names expected{"doc.bin", "old.txt"};
            std::string file = "old.txt";
            if (c.secondName != nullptr) {
                fs::create_hard_link(dir / "old.txt", dir / c.secondName);
                expected.push_back(c.secondName);
            }
            if (c.lockedDirectory) {
                fs::create_directory(dir / "locked");
                file = "locked/old.txt";
                writeFile(file, old);
                chmod((dir / file).c_str(), 0666);
                chmod((dir / "locked").c_str(), 0555);
                chmod(dir.c_str(), 0755);
                expected.insert(expected.begin() + 1, "locked");
            }
            EXPECT_EXIT(limitedCopy(c.name, c.mode, c.lockedDirectory), ExitedWithCode(0),
                        Eq("Disk full"));
            EXPECT_EQ(fileBytes(file), old);
            EXPECT_EQ(entries(dir), expected);
            if (c.secondName != nullptr) {
                EXPECT_EQ(fileBytes(c.secondName), old);
                fs::remove(dir / c.secondName);
            }
            if (c.lockedDirectory) {
                EXPECT_EQ(entries(dir / "locked"), (Names{"old.txt"}));
                chmod((dir / "locked").c_str(), 0755);
                fs::remove_all(dir / "locked");
            }
        }
    }
}

// A file written in place is held whole to be put back; one too large to hold is refused
// before anything of it changes. The file is sparse: it costs no room on disk.
TEST_F(CopyTest, AFileTooLargeToKeepIsNotWrittenInPlace) {
    const off_t large = off_t{64} * 1024 * 1024 + 1;
    writeFile("big.txt", "head");
    ASSERT_EQ(truncate((dir / "big.txt").c_str(), large), 0);
    fs::create_hard_link(dir / "big.txt", dir / "two.txt");
    EXPECT_EXIT(reportCopy("C:\\BIG.TXT", "O"), ExitedWithCode(0), Eq("Out of memory"));
    EXPECT_EQ(fs::file_size(dir / "two.txt"), static_cast<uintmax_t>(large));
    EXPECT_EQ(fileBytes("two.txt").substr(0, 4), "head");
}

// Only an ordinary user meets a refusal; root is made one for the copy.
TEST_F(CopyTest, WhereNothingMayBeWrittenTheCopyIsPermissionDeniedAndTheFileKept) {
    fs::create_directory(dir / "open");
    writeFile("open/ro.txt", "keep");
    chmod((dir / "open/ro.txt").c_str(), 0444);
    if (geteuid() == 0) {
        ASSERT_EQ(chown((dir / "open/ro.txt").c_str(), 65534, 65534), 0);
    }
    chmod((dir / "open").c_str(), 0777);
    fs::create_directory(dir / "locked");
    writeFile("locked/ro.txt", "keep");
    writeFile("locked/rw.txt", "old");
    writeFile("locked/wo.txt", "keep");
    chmod((dir / "locked/ro.txt").c_str(), 0444);
    chmod((dir / "locked/rw.txt").c_str(), 0666);
    chmod((dir / "locked/wo.txt").c_str(), 0222);
    chmod((dir / "locked").c_str(), 0555);
    chmod(dir.c_str(), 0755);
    auto copyAsOrdinaryUser = [](const char* name, const char* mode) {
        becomeOrdinaryUser();
        reportCopy(name, mode);
    };
    struct Case {
        const char* name;
        const char* mode;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"C:\\LOCKED\\NEW.TXT", "O", "Permission denied"},
        {"C:\\LOCKED\\NEW.TXT", "A", "Permission denied"},
        {"C:\\LOCKED\\RO.TXT", "O", "Permission denied"},
        {"C:\\LOCKED\\RO.TXT", "A", "Permission denied"},
        // A read-only file of one's own, in a directory that takes new files: still kept.
        {"C:\\OPEN\\RO.TXT", "O", "Permission denied"},
        {"C:\\OPEN\\RO.TXT", "A", "Permission denied"},
        // A file that may be written, in a directory that takes no new file: written in place.
        {"C:\\LOCKED\\RW.TXT", "O", ""},
        // Written in place, but its old content could not be read to be put back on failure.
        {"C:\\LOCKED\\WO.TXT", "O", "Permission denied"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EXIT(copyAsOrdinaryUser(c.name, c.mode), ExitedWithCode(0), Eq(c.message))
            << c.name << " " << c.mode;
    EXPECT_EQ(fileBytes("locked/ro.txt"), "keep");
    EXPECT_EQ(fileBytes("open/ro.txt"), "keep");
    EXPECT_EQ(entries(dir / "open"), (Names{"ro.txt"}));
    EXPECT_EQ(fileBytes("locked/rw.txt"), "0123456789\n\nabcde\n");
    chmod((dir / "locked/wo.txt").c_str(), 0666);
    EXPECT_EQ(fileBytes("locked/wo.txt"), "keep");
    EXPECT_EQ(entries(dir / "locked"), (Names{"ro.txt", "rw.txt", "wo.txt"}));
    chmod((dir / "locked").c_str(), 0755);
}

// The new content is written beside the file and takes its place: the file keeps its
// permissions, a link to it stays a link, and a file of several names is written in place so
// that every name shows the copy.
class OverwriteTest : public CopyTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CopyTest::SetUp();
        unnamedFilesAllowed = GetParam();
    }
};

INSTANTIATE_TEST_SUITE_P(UnnamedFilesOrNot, OverwriteTest, ::testing::Bool());

TEST_P(OverwriteTest, AnOverwriteKeepsTheFilesModeAndItsLinks) {
    writeFile("plain.txt", "old");
    chmod((dir / "plain.txt").c_str(), 0751);
    writeFile("real.txt", "old");
    fs::create_symlink("real.txt", dir / "link.txt");
    fs::create_symlink("made.txt", dir / "dangling.txt");
    writeFile("one.txt", "old");
    fs::create_hard_link(dir / "one.txt", dir / "two.txt");
    for (const char* name : {"C:\\PLAIN.TXT", "C:\\LINK.TXT", "C:\\DANGLING.TXT", "C:\\ONE.TXT"}) {
        SCOPED_TRACE(name);
        write(3, 3, name, "O");
    }
    for (const char* file : {"plain.txt", "real.txt", "made.txt", "one.txt", "two.txt"})
        EXPECT_EQ(fileBytes(file), "abcde\n") << file;
    struct stat st;
    ASSERT_EQ(stat((dir / "plain.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
    EXPECT_EQ(entries(dir), (Names{"dangling.txt", "doc.bin", "link.txt", "made.txt", "one.txt",
                                   "plain.txt", "real.txt", "two.txt"}));
}

// The message stays for five seconds or until a key or a click: a click made before ends it
// here. (The file-name field of a copy takes such a click for itself; the copy's messages are
// watched end to end.)
TEST_F(CopyTest, AFailedPrintShowsItsMessageOnThePromptRow) {
    fs::create_directory(dir / "bin");
    fs::create_directory(dir / "nolpr");
    writeFile("bin/lpr", "#!/bin/sh\ncat > /dev/null; exit 3\n");
    chmod((dir / "bin/lpr").c_str(), 0755);
    const std::string savedPath = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    struct Case {
        const char* what;
        const char* keys;
        std::string path;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"no spooler", "f", (dir / "nolpr").string(), "Device unavailable"},
        {"a spooler that fails", "s", (dir / "bin").string() + ":" + savedPath, "Device fault"},
    };
    // clang-format on
    printerSettings.port = "LPT1:";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("PATH", c.path.c_str(), 1);
        viewState.mouseButtons = 2;
        mouse.leftPresses = 1;
        int32_t beeps = screen.beepCount;
        typeKeys(c.keys);
        COPYDLG("PRINT");
        EXPECT_EQ(rowText(PromptRow), c.message);
        for (int16_t column = 1; column <= 80; ++column)
            ASSERT_EQ(SCRATTR(PromptRow, column), 0x1F);
        EXPECT_EQ(screen.beepCount, beeps + 1);
        EXPECT_EQ(screen.colorAttr, 0x0F);
        EXPECT_TRUE(screen.pendingKeys.empty());
    }
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(entries(dir), (Names{"bin", "doc.bin", "nolpr"}));
}

}  // namespace
}  // namespace zelo
