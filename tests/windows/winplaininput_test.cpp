// The plain program's input on Windows (under wine): a named file or standard input read block
// by block through its handle and read again from where it started, what is no regular file
// refused before anything is read, the document in memory kept from every output by its file
// identity, and the input passed through to standard output byte for byte.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/filedoc.h"
#include "document/lines.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/hostinput.h"
#include "winfiles.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;

using wintest::readAll;
using wintest::utf8;
using wintest::writeAll;

HANDLE openForReading(const fs::path& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A pipe holding `bytes` whose writer has gone: its reading end.
HANDLE pipeHolding(const std::string& bytes) {
    HANDLE reader = nullptr, writer = nullptr;
    if (!CreatePipe(&reader, &writer, nullptr, 65536)) return INVALID_HANDLE_VALUE;
    DWORD written = 0;
    WriteFile(writer, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(writer);
    return reader;
}

std::string readToEnd(HostInput& input) {
    std::string got;
    char block[4];
    for (int64_t n; (n = readHostInput(input, block, sizeof block)) > 0;)
        got.append(block, static_cast<size_t>(n));
    return got;
}

// A fresh directory whose name the code page cannot hold, made the working directory, so that
// the DOS names of its files are built from CURDIR; the standard handles a test swaps are put
// back after it.
class PlainInput : public ::testing::Test {
protected:
    fs::path dir;
    fs::path saved;
    Text dos;
    HANDLE savedIn = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE savedOut = GetStdHandle(STD_OUTPUT_HANDLE);

    void SetUp() override {
        saved = fs::current_path();
        dir = fs::temp_directory_path() / (L"zelo-Ввод-" + std::to_wstring(GetCurrentProcessId()) +
                                           L"-" + std::to_wstring(GetTickCount64()));
        fs::create_directories(dir);
        fs::current_path(dir);
        dos = CURDRIVE() + ":" + CURDIR("");
    }
    void TearDown() override {
        SetStdHandle(STD_INPUT_HANDLE, savedIn);
        SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
        fs::current_path(saved);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // The DOS name of a file of the directory, whose name is ASCII.
    Text dosName(const fs::path& path) const { return dos + "\\" + path.filename().string(); }
};

TEST_F(PlainInput, ANamedFileIsReadInBlocksAndAgainFromItsStart) {
    const fs::path file = dir / L"Дмитрий.txt";
    writeAll(file, "abcdef");
    HostInput input = openHostInput(utf8(file));
    ASSERT_EQ(input.failure, "");
    EXPECT_TRUE(input.regular);
    EXPECT_EQ(input.size, 6);
    EXPECT_EQ(input.modified.size(), 14u) << input.modified;  // "MM/DD/YY HH:MM"
    EXPECT_EQ(readToEnd(input), "abcdef");
    ASSERT_TRUE(rewindHostInput(input)) << input.failure;
    EXPECT_EQ(readToEnd(input), "abcdef");
    closeHostInput(input);
    EXPECT_EQ(input.fd, -1);
}

TEST_F(PlainInput, WhatIsNoRegularFileIsRefusedBeforeAnythingIsRead) {
    struct Case {
        std::string path;
        std::string failure;  // "?": the host's own words
    };
    const Case cases[] = {
        {utf8(dir), "it is a directory"},
        {"NUL", "it is not a regular file"},
        {utf8(dir / "none.txt"), "?"},
    };
    for (const Case& c : cases) {
        HostInput input = openHostInput(c.path);
        if (c.failure == "?")
            EXPECT_NE(input.failure, "") << c.path;
        else
            EXPECT_EQ(input.failure, c.failure) << c.path;
        EXPECT_EQ(input.fd, -1) << c.path << ": nothing is left open";
    }
}

// The title of a named file is its own name, after a Windows path's last separator of any kind.
TEST_F(PlainInput, ANamedFileIsTitledByItsOwnName) {
    const std::pair<std::string, std::string> names[] = {
        {"C:\\docs\\read me.txt", "read me.txt"},
        {"C:readme.txt", "readme.txt"},
        {"docs/sub\\x.txt", "x.txt"},
        {"plain.txt", "plain.txt"},
    };
    for (const auto& [path, name] : names) EXPECT_EQ(hostFileName(path), name) << path;
    writeAll(dir / "titled.txt", "text\n");
    ASSERT_EQ(openFileDocument(utf8(dir / "titled.txt")), "");
    EXPECT_EQ(documentSource.title, "titled.txt");
}

// A file given as standard input may have been read partly before: reading starts, and starts
// again, where it stood. A pipe is read to the end its writer left, and cannot start again.
TEST_F(PlainInput, StandardInputIsAFileFromWhereItStoodOrAPipe) {
    writeAll(dir / "in.txt", "abcdef");
    HANDLE file = openForReading(dir / "in.txt");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFilePointer(file, 2, nullptr, FILE_BEGIN);
    SetStdHandle(STD_INPUT_HANDLE, file);
    HostInput input = openStandardInput();
    ASSERT_EQ(input.failure, "");
    EXPECT_TRUE(input.regular);
    EXPECT_EQ(input.start, 2);
    EXPECT_EQ(readToEnd(input), "cdef");
    ASSERT_TRUE(rewindHostInput(input)) << input.failure;
    EXPECT_EQ(readToEnd(input), "cdef");
    closeHostInput(input);
    EXPECT_NE(GetFileType(file), FILE_TYPE_UNKNOWN) << "standard input stays open";
    CloseHandle(file);

    HANDLE pipe = pipeHolding("piped\r\n");
    SetStdHandle(STD_INPUT_HANDLE, pipe);
    input = openStandardInput();
    ASSERT_EQ(input.failure, "");
    EXPECT_FALSE(input.regular);
    EXPECT_EQ(input.modified.size(), 14u) << input.modified;
    EXPECT_EQ(readToEnd(input), "piped\r\n");
    EXPECT_EQ(input.failure, "");
    EXPECT_FALSE(rewindHostInput(input));
    EXPECT_NE(input.failure, "");
    CloseHandle(pipe);
}

// Whatever name reaches the document's file, its own or another link to it, an output to it
// is refused and the file stays as it was; another file is written as ever.
TEST_F(PlainInput, TheDocumentInMemoryIsKeptFromEveryOutput) {
    const fs::path named = dir / "named.txt", given = dir / "given.txt";
    writeAll(named, "named");
    writeAll(given, "given");
    ASSERT_TRUE(CreateHardLinkW((dir / "link.txt").c_str(), named.c_str(), nullptr));
    EXPECT_FALSE(protectHostFile(utf8(dir / "none.txt")));
    ASSERT_TRUE(protectHostFile(utf8(named)));
    HANDLE in = openForReading(given);
    SetStdHandle(STD_INPUT_HANDLE, in);
    protectStandardInput();
    for (const fs::path& kept : {named, dir / "link.txt", given}) {
        EXPECT_EQ(outputOpen(dosName(kept), 9, ChannelMode::Output), "File already open")
            << utf8(kept);
        EXPECT_EQ(outputOpen(dosName(kept), 9, ChannelMode::Append), "File already open")
            << utf8(kept);
    }
    CloseHandle(in);
    EXPECT_EQ(readAll(named), "named");
    EXPECT_EQ(readAll(given), "given");
    writeAll(dir / "other.txt", "old");
    ASSERT_EQ(outputOpen(dosName(dir / "other.txt"), 9, ChannelMode::Output), "");
    ASSERT_EQ(outputWrite(9, "new"), "");
    EXPECT_EQ(outputFinish(9, ""), "");
    EXPECT_EQ(readAll(dir / "other.txt"), "new");
}

// The bytes of every kind of line end, a CP437 end mark and a byte past UTF-8 arrive as they
// were, from a named file and from a pipe.
TEST_F(PlainInput, InputPassesThroughToStandardOutputByteForByte) {
    const std::string bytes = "one\ntwo\r\nthree\r\x1a\xff end";
    writeAll(dir / "doc.txt", bytes);
    for (const bool named : {true, false}) {
        HANDLE out = CreateFileW((dir / "out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        SetStdHandle(STD_OUTPUT_HANDLE, out);
        HANDLE pipe = named ? INVALID_HANDLE_VALUE : pipeHolding(bytes);
        if (!named) SetStdHandle(STD_INPUT_HANDLE, pipe);
        PassedThrough passed =
            named ? passHostFileThrough(utf8(dir / "doc.txt")) : passStandardInputThrough();
        CloseHandle(out);
        if (!named) CloseHandle(pipe);
        EXPECT_EQ(passed.readFailure, "");
        EXPECT_EQ(passed.writeFailure, "");
        EXPECT_EQ(readAll(dir / "out.txt"), bytes) << (named ? "named" : "a pipe");
    }
}

// A reader of standard output that went away has all it wanted: no failure. What cannot be
// read is the read's failure.
TEST_F(PlainInput, APassThroughEndsQuietlyWhenItsReaderHasGone) {
    writeAll(dir / "doc.txt", std::string(200000, 'x'));
    HANDLE reader = nullptr, writer = nullptr;
    ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 4096));
    CloseHandle(reader);
    SetStdHandle(STD_OUTPUT_HANDLE, writer);
    PassedThrough passed = passHostFileThrough(utf8(dir / "doc.txt"));
    CloseHandle(writer);
    EXPECT_EQ(passed.readFailure, "");
    EXPECT_EQ(passed.writeFailure, "");

    EXPECT_EQ(passHostFileThrough(utf8(dir)).readFailure, "it is a directory");
    EXPECT_NE(passHostFileThrough(utf8(dir / "none.txt")).readFailure, "");
}

}  // namespace
}  // namespace zelo
