// A named text file as the document: its text and index exactly as the binder binds the same
// file (the binder run on it is the reference), the readers' one routine serving lines from
// memory, and every file that cannot be shown refused with its reason.
#include "document/filedoc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "../fixtures/bound_copy.h"
#include "bytes/cp437.h"
#include "document/lines.h"
#include "format/layout.h"
#include "platform/files.h"

using namespace zelo;

namespace {

// What a bound copy holds behind its image: the index block's figures and the text.
struct BoundParts {
    int32_t lineCount = 0;
    int32_t widest = 0;
    // Holds lineCount + 1 entries: entry 0 stands before the first line, and entry k closes line
    // k.
    std::vector<int32_t> lineEnds;
    std::string text;
};

// Walks the blocks behind the image. Each opens with its own length in four bytes, and adding that
// length to the block's start leads to what follows. In the index block the line count is at
// offset 4, the widest line at 6 and the line ends from 10, four bytes each. Three lines thus give
// a block of 10 + 4 * 4 = 26 bytes, and the text runs from there to the end of the copy.
BoundParts boundParts(const std::string& copy) {
    BoundParts parts;
    size_t index = static_cast<size_t>(imageEndOf(layoutInMemory(copy)));
    index += static_cast<size_t>(fixture::le32At(copy, index));  // past the logo block
    parts.lineCount = fixture::le16At(copy, index + 4);
    parts.widest = fixture::le32At(copy, index + 6);
    for (int32_t i = 0; i <= parts.lineCount; ++i)
        parts.lineEnds.push_back(fixture::le32At(copy, index + 10 + 4 * static_cast<size_t>(i)));
    parts.text = copy.substr(index + static_cast<size_t>(fixture::le32At(copy, index)));
    return parts;
}

// The value `show` prints for `name` ("title: ...").
std::string shown(const std::string& output, const std::string& name) {
    size_t at = output.find(name + ": ");
    // A missing name gives a text that names it, so the comparison fails readably instead of
    // slicing from a bad position.
    if (at == std::string::npos) return "(no " + name + ")";
    at += name.size() + 2;
    return output.substr(at, output.find('\n', at) - at);
}

// The whole converted text, through the readers' one routine.
Text wholeText() { return documentBytes(1, documentSize()); }

class FileDocument : public ::testing::Test {
protected:
    fixture::TempDir dir{"filedoc"};

    void SetUp() override { ::setenv("TZ", "UTC", 1); }
    void TearDown() override {
        closeHostInput(documentSource.file);
        documentSource = DocumentSource{};
        textWindow = TextWindow{};
    }
};

TEST_F(FileDocument, TextIndexTitleAndDateAreWhatTheBinderMakesOfTheFile) {
    ASSERT_TRUE(fixture::exists(fixture::TunezeloProgram) && fixture::exists(fixture::ZeloProgram))
        << "zelo and tunezelo are not built in " ZELO_BINARY_DIR;
    struct Case {
        const char* name;
        std::string bytes;
        std::string text{};  // when given, the text both must make
    };
    // clang-format off
    const Case cases[] = {
        {"line ends", "one\ntwo\r\nthree\rfour", "one\r\ntwo\r\nthree\r\nfour\r\n\x1a"},
        {"utf-8", "Caf\u00e9 \u2014 e\u0301 \u2603 \u00a0x\ttab\n\u201cq\u201d \u2026\n"},
        {"windows-1252", "Caf\xe9 \x93q\x94 \x81 \x80\n"},
        {"overstrike and colours", "N\bNA\bAM\bME\bE _\bu \x1b[1mbold\x1b[0m\n"},
        {"byte order mark and end mark", "\xEF\xBB\xBFhead\r\n\x1a"},
        {"empty", ""},
        {"a sequence cut short by the end of the file", "J\rtw\xdb", "J\r\ntwU\r\n\x1a"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = dir.file("Caf\u00e9 notes.txt");
        fixture::writeFile(file, c.bytes);
        fixture::RunResult bound = fixture::bindCopy(file, dir.file("copy"));
        ASSERT_EQ(bound.exitCode, 0) << bound.err;
        BoundParts expected = boundParts(fixture::readFile(dir.file("copy")));
        if (!c.text.empty()) {
            EXPECT_EQ(expected.text, c.text) << "the binder's text";
        }
        fixture::RunResult show =
            fixture::runProgram({fixture::TunezeloProgram, "show", dir.file("copy")});

        ASSERT_EQ(openFileDocument(file), "");
        EXPECT_TRUE(documentSource.converted);
        EXPECT_EQ(documentSource.basePos, 0);
        EXPECT_EQ(wholeText(), expected.text);
        EXPECT_EQ(lineIndex.lineCount, expected.lineCount);
        EXPECT_EQ(lineIndex.maxWidth, expected.widest);
        for (int32_t i = 0; i <= expected.lineCount; ++i)
            EXPECT_EQ(lineIndex.entries[i], expected.lineEnds[static_cast<size_t>(i)])
                << "entry " << i;
        EXPECT_EQ(cp437ToUtf8(documentSource.title), shown(show.out, "title"));
        EXPECT_EQ(documentSource.dateText, shown(show.out, "date"));
    }
}

TEST_F(FileDocument, ReadersFetchItsLinesFromMemory) {
    std::string wide(30000, 'w');  // longer than the read window
    fixture::writeFile(dir.file("doc.txt"), "alpha\n" + wide + "\nomega\n");
    ASSERT_EQ(openFileDocument(dir.file("doc.txt")), "");
    FCLOSE();  // nothing is read through a channel

    auto line = [](int16_t k) {
        int32_t pos = lineIndex.entries[k - 1] + 2;
        FILLWIN(pos, 4000);
        return WINTEXT(pos, lineLength(k));
    };
    EXPECT_EQ(line(1), "alpha");
    EXPECT_EQ(line(3), "omega");
    EXPECT_EQ(lineLength(2), 30000);
    EXPECT_EQ(line(2), wide.substr(0, 25000 - 7))
        << "as much of it as the window from byte 1 holds";

    int32_t size = documentSize();
    EXPECT_EQ(size, 7 + 30002 + 7 + 1) << "the lines, their CR LF and the end mark";
    EXPECT_EQ(documentBytes(1, 7), "alpha\r\n");
    EXPECT_EQ(documentBytes(size - 7, 100), "omega\r\n\x1a") << "fewer where the document ends";
    EXPECT_EQ(documentBytes(size + 1, 10), "");
    EXPECT_EQ(documentBytes(1, 0), "");
}

// Lines read from the file beside lines the conversion made (a tab, UTF-8, an escape, a lone
// CR, lines cut by the read blocks, empty lines): every stretch of the text, from anywhere and
// of any length, is the binder's text there, so the pieces meet where they should.
TEST_F(FileDocument, EveryStretchOfAFileOfPlainAndConvertedLinesIsTheBindersText) {
    std::string bytes;
    for (int k = 1; bytes.size() < 700000; ++k) {
        std::string number = std::to_string(k);
        switch (k % 7) {
        case 0: bytes += "tab\t" + number + "\n"; break;
        case 1: bytes += "caf\u00e9 " + number + "\r\n"; break;
        case 2: bytes += "\x1b[1m" + number + "\x1b[0m\n"; break;
        case 3: bytes += "\n"; break;
        case 4: bytes += "lone " + number + "\r"; break;
        default: bytes += std::string(static_cast<size_t>(k % 900), 'p') + number + "\n";
        }
    }
    std::string file = dir.file("mixed.txt");
    fixture::writeFile(file, bytes + "last without an end");
    ASSERT_EQ(fixture::bindCopy(file, dir.file("copy")).exitCode, 0);
    const std::string expected = boundParts(fixture::readFile(dir.file("copy"))).text;

    ASSERT_EQ(openFileDocument(file), "");
    ASSERT_EQ(wholeText(), expected);
    const auto size = static_cast<int32_t>(expected.size());
    for (int32_t pos = 1; pos <= size; pos += 997) {
        for (int32_t count : {1, 2, 3, 80, 25000}) {
            ASSERT_EQ(documentBytes(pos, count),
                      expected.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(count)))
                << count << " bytes from " << pos;
        }
    }
}

// The file shown is cut short or written over by someone else while it is shown: its lines read
// from it come out blank where their bytes are gone or are no plain bytes, and the text keeps
// its length and its line ends.
TEST_F(FileDocument, AFileCutShortWhileShownGivesBlanksForWhatIsGone) {
    std::string file = dir.file("cut.txt");
    fixture::writeFile(file, "first line\nsecond line\n");
    ASSERT_EQ(openFileDocument(file), "");
    ASSERT_EQ(::truncate(file.c_str(), 14), 0);  // "first line\nsec"
    EXPECT_EQ(wholeText(), "first line\r\nsec        \r\n\x1a");
    // Written over with line ends and tabs where plain bytes were: they come out blank.
    fixture::writeFile(file, "a\tb\r\nc\x1a\nsecond line\n");
    EXPECT_EQ(wholeText(), "a b  c  se\r\nond line   \r\n\x1a");
}

// A file of the system's makes its bytes as it is read, and its size does not say how many there
// are (none, or a page): no line is left in it, every one is held as that reading found it.
TEST_F(FileDocument, AFileWhoseSizeIsNotItsBytesIsHeldWhole) {
    for (const char* path : {"/proc/self/status", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        if (!fixture::exists(path)) continue;
        SCOPED_TRACE(path);
        ASSERT_EQ(openFileDocument(path), "");
        ASSERT_GT(lineIndex.lineCount, 0);
        for (int16_t k = 1; k <= lineIndex.lineCount; ++k)
            EXPECT_FALSE(documentSource.lines[static_cast<size_t>(k)].inFile) << "line " << k;
    }
    // A file that is what its size says keeps its plain lines in it.
    fixture::writeFile(dir.file("plain.txt"), "plain\n");
    ASSERT_EQ(openFileDocument(dir.file("plain.txt")), "");
    EXPECT_TRUE(documentSource.lines[1].inFile);
}

TEST_F(FileDocument, AFileThatCannotBeShownIsRefusedWithItsReason) {
    ::mkdir(dir.file("folder").c_str(), 0755);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::string lines;
    for (int k = 1; k <= MaxLines; ++k) lines += "line " + std::to_string(k) + "\n";
    fixture::writeFile(dir.file("most.txt"), lines);
    fixture::writeFile(dir.file("more.txt"), lines + "one more");

    struct Case {
        std::string path;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {dir.file("missing.txt"), "cannot read " + dir.file("missing.txt") + ": No such file or directory"},
        {dir.file("folder"), "cannot read " + dir.file("folder") + ": it is a directory"},
        {dir.file("fifo"), "cannot read " + dir.file("fifo") + ": it is not a regular file"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(openFileDocument(c.path), c.message);
    EXPECT_EQ(openFileDocument(dir.file("most.txt")), "");
    EXPECT_EQ(lineIndex.lineCount, MaxLines);
    EXPECT_FALSE(documentCutShort);
}

// One line more than the index holds: the first MaxLines are the document, the rest is not.
TEST_F(FileDocument, AFileOfMoreLinesThanTheIndexHoldsShowsItsFirstOnes) {
    std::string lines;
    for (int k = 1; k <= MaxLines + 1; ++k) lines += "line " + std::to_string(k) + "\n";
    fixture::writeFile(dir.file("more.txt"), lines + "one more, wider than the rest\n");
    EXPECT_EQ(openFileDocument(dir.file("more.txt")), "");
    EXPECT_TRUE(documentCutShort);
    EXPECT_EQ(lineIndex.lineCount, MaxLines);
    EXPECT_EQ(lineIndex.maxWidth, 10);
    const Text text = wholeText();
    EXPECT_EQ(text.substr(text.size() - 13), "line 16000\r\n\x1a");
}

// Standard input as the document, from a pipe (read once) or from a file (read again), with a
// byte that is no UTF-8 far past the first block: the whole text is Windows-1252.
TEST_F(FileDocument, StandardInputIsReadAsWindows1252WhenABytePastUtf8ComesLate) {
    std::string bytes, text;
    for (int k = 1; k <= 12000; ++k) {
        std::string line = "line " + std::to_string(k) + " of a long standard input";
        bytes += line + "\n";
        text += line + "\r\n";
    }
    bytes += "caf\xe9\n";
    text += "caf\x82\r\n\x1a";
    fixture::writeFile(dir.file("in.txt"), bytes);
    int saved = ::dup(STDIN_FILENO);
    for (bool fromPipe : {true, false}) {
        SCOPED_TRACE(fromPipe ? "pipe" : "file");
        int ends[2] = {-1, -1};
        std::thread writer;
        if (fromPipe) {
            ASSERT_EQ(::pipe(ends), 0);
            ::dup2(ends[0], STDIN_FILENO);
            ::close(ends[0]);
            writer = std::thread([&] {
                for (size_t at = 0; at < bytes.size();) {
                    ssize_t n = ::write(ends[1], bytes.data() + at, bytes.size() - at);
                    if (n <= 0) break;
                    at += static_cast<size_t>(n);
                }
                ::close(ends[1]);
            });
        } else {
            int fd = ::open(dir.file("in.txt").c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            ::dup2(fd, STDIN_FILENO);
            ::close(fd);
        }
        std::string failure = openInputDocument();
        if (writer.joinable()) writer.join();
        EXPECT_EQ(failure, "");
        EXPECT_EQ(wholeText(), text);
        EXPECT_EQ(lineIndex.lineCount, 12001);
        EXPECT_EQ(cp437ToUtf8(documentSource.title), "(standard input)");
    }
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
}

TEST_F(FileDocument, AFileItMayNotReadIsRefused) {
    // Root reads any file: the check runs as an ordinary user, in a child of its own.
    ::chmod(dir.path.c_str(), 0755);
    fixture::writeFile(dir.file("secret.txt"), "hidden\n");
    ::chmod(dir.file("secret.txt").c_str(), 0);
    auto readAsOrdinaryUser = [&] {
        // Exit code 3 separates a failed change of user from a wrong message, since the parent
        // expects 0.
        if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) std::_Exit(3);
        std::fputs(openFileDocument(dir.file("secret.txt")).c_str(), stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(readAsOrdinaryUser(), ::testing::ExitedWithCode(0),
                "^cannot read .*/secret.txt: Permission denied$");
}

}  // namespace
