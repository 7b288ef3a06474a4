// File channels on real files in a temporary directory: the modes, the line reading rules,
// reads at the end, the append rule, the channel checks, the host's refusals as messages, and
// the printer and NUL: devices.
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../fixtures/temp_dir.h"
#include "platform/devices.h"
#include "platform/dos.h"
#include "platform/files.h"

namespace zelo {
namespace {

using testing::Eq;
using testing::ExitedWithCode;

// The exact standard error text a fatal error must leave: "Disk full" becomes a line end, "Disk
// full" and a line end. The death tests compare it with Eq, so a stray byte before or after the
// message fails them.
std::string fatalReport(const std::string& message) { return "\n" + message + "\n"; }

using fixture::readFile;
using fixture::writeFile;

// Byte i is the low eight bits of i * 7 + i / 251. The first term repeats after 256 bytes and the
// second shifts it, so blocks a buffer apart differ: byte 0 is 0, byte 256 is 1 and byte 65536 is
// 5. A read from the wrong offset therefore shows up in a comparison.
std::string patternBytes(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class FilesTest : public testing::Test {
protected:
    // assign rather than = "/": g++ 12 for 32-bit ARM warns of an overlapping copy in the
    // inlined operator= of a literal that cannot happen.
    void SetUp() override { dosMapping.root.assign(1, '/'); }
    // Channels a test left open are closed first, so the next test finds number 1 free again.
    void TearDown() override {
        FCLOSE();
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);  // so that it can go
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Writes the bytes unchanged, reads them back through channel 1 and closes it, so it can be
    // called again and again while channel 1 is free on entry. The end is asked for before each
    // read, because FGETLINE at the end ends the process; an empty file gives an empty vector.
    std::vector<Text> readLines(const std::string& bytes) {
        writeFile(path("lines.txt"), bytes);
        FOPEN(path("lines.txt"), 1, ChannelMode::Input);
        std::vector<Text> lines;
        while (!FATEND(1)) lines.push_back(FGETLINE(1));
        FCLOSE(1);
        return lines;
    }

    // Must stay declared before dir: members are initialised in the order of their declaration,
    // and dir is copied from scratch.path.
    fixture::TempDir scratch{"files"};
    const std::string dir = scratch.path;
};

// ---- text input

TEST_F(FilesTest, LinesEndAtCarriageReturnsAndTheEndOfFileMark) {
    // A line ends at a CR, and one LF right after it goes with it; a lone LF is text, a NUL is
    // dropped and 0x1A ends the file. So "A\r\r\nB" gives "A", "" and "B": the first CR ends A,
    // the second with its LF ends an empty line. The B after the mark is a literal of its own
    // because the hex escape would take it as another digit.
    struct Case {
        std::string bytes;
        std::vector<Text> lines;
    };
    // clang-format off
    const Case cases[] = {
        {"ONE\r\nTWO", {"ONE", "TWO"}},
        {"A\nB\r\n", {"A\nB"}},
        {std::string("A\r\n\x1A") + "B", {"A"}},
        {std::string("A\0B\r\n", 5), {"AB"}},
        {"A\n\rB\r\nC", {"A\n\rB", "C"}},     // a CR right after a kept LF is kept too
        {"A\rB\r", {"A", "B"}},
        {"\r\n\r\n", {"", ""}},
        {"A\r\r\nB", {"A", "", "B"}},
        {"", {}},
        {"\x1A", {}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(readLines(c.bytes), c.lines) << "file: " << testing::PrintToString(c.bytes);
}

TEST_F(FilesTest, LongLinesAreWholeUpToTheLimitAndNothingBeyondIsLost) {
    const std::string full(32767, 'a');
    // The line end follows the 32767th character directly and must be taken together with the full
    // line; left for the next read, it would show as an empty line before "X".
    EXPECT_EQ(readLines(full + "\r\nX"), (std::vector<Text>{full, "X"}));
    // An over-long line goes on as the next line; its line end is not doubled.
    EXPECT_EQ(readLines(full + "bc\r\nX"), (std::vector<Text>{full, "bc", "X"}));
}

// The last line has no line end, yet it counts as a line: the end is reported only after "TWO" has
// been read.
TEST_F(FilesTest, EndOfFileAfterTheLastLine) {
    writeFile(path("t.txt"), "ONE\r\nTWO");
    FOPEN(path("t.txt"), 1, ChannelMode::Input);
    EXPECT_FALSE(FATEND(1));
    EXPECT_EQ(FGETLINE(1), "ONE");
    EXPECT_FALSE(FATEND(1));
    EXPECT_EQ(FGETLINE(1), "TWO");
    EXPECT_TRUE(FATEND(1));
    // EXPECT_EXIT runs its statement in a child process, so the fatal error ends only the child
    // and the test goes on with its own channels.
    EXPECT_EXIT(FGETLINE(1), ExitedWithCode(255), Eq(fatalReport("Input past end of file")));
}

// ---- binary reads

TEST_F(FilesTest, FgetnAtTheEndGivesWhatIsLeftThenNothing) {
    const std::string bytes = patternBytes(110);
    writeFile(path("b.bin"), bytes);
    FOPEN(path("b.bin"), 1, ChannelMode::Binary);
    // Positions count from 1, so 101 is offset 100 and leaves 10 of the 110 bytes. The read asking
    // for 100 gets those 10, and the next gets an empty text instead of an error.
    FSEEK(1, 101);
    EXPECT_EQ(FGETN(1, 100), bytes.substr(100));
    EXPECT_EQ(FGETN(1, 100), "");
    EXPECT_TRUE(FATEND(1));
    FSEEK(1, 1);
    // Asking for nothing is allowed and gives an empty text even with the whole file ahead; only a
    // negative count is refused.
    EXPECT_EQ(FGETN(1, 0), "");
    EXPECT_EQ(FSIZE(1), 110);
    EXPECT_EQ(FGETN(1, 3), bytes.substr(0, 3));  // FSIZE left the position alone
    EXPECT_EXIT(FGETN(1, -1), ExitedWithCode(255), Eq(fatalReport("Illegal function call")));
}

TEST_F(FilesTest, SmallAndLargeReadsAcrossBufferBoundariesGiveTheFileInOrder) {
    const std::string bytes = patternBytes(200003);
    writeFile(path("big.bin"), bytes);
    FOPEN(path("big.bin"), 1, ChannelMode::BinaryShared);
    std::string small;
    // 200003 is 4 * 50000 + 3, so the last piece has three bytes. The loop must go on after a
    // short piece and stop only at an empty one.
    for (Text piece = FGETN(1, 4); !piece.empty(); piece = FGETN(1, 4)) small += piece;
    // Compared inside EXPECT_TRUE so that a failure prints the size instead of 200003 binary
    // bytes.
    EXPECT_TRUE(small == bytes) << "4-byte reads gave " << small.size() << " bytes";

    // Buffered bytes first, then a read straight from the file, then buffered again.
    FSEEK(1, 65530);
    // The position 65530 is offset 65529, so these three bytes end just before offset 65532 and
    // the next 25000 run across 65536. The four reads together must give one unbroken stretch up
    // to offset 123304.
    std::string mixed = FGETN(1, 3);
    mixed += FGETN(1, 25000);
    mixed += FGETN(1, 32767);
    mixed += FGETN(1, 5);
    EXPECT_TRUE(mixed == bytes.substr(65529, 3 + 25000 + 32767 + 5));
}

// The length of the text passed in says how many bytes are read: four dots ask for four bytes, and
// position 3 is the character "2". The position is then left behind those bytes.
TEST_F(FilesTest, FgetatFillsTheTextInPlace) {
    const std::string bytes = "0123456789";
    writeFile(path("b.bin"), bytes);
    FOPEN(path("b.bin"), 1, ChannelMode::Binary);
    Text text = "....";
    FGETAT(1, 3, text);
    EXPECT_EQ(text, "2345");
    EXPECT_EQ(FGETN(1, 2), "67");  // reading goes on after what FGETAT read
    // Position 9 leaves only "8" and "9", so two of the four characters are replaced and the last
    // two dots stay.
    Text tail = "....";
    FGETAT(1, 9, tail);
    EXPECT_EQ(tail, "89..");  // past the end the text keeps its length
    EXPECT_EXIT(FGETAT(1, 0, text), ExitedWithCode(255), Eq(fatalReport("Bad record number")));
    EXPECT_EXIT(FSEEK(1, 0), ExitedWithCode(255), Eq(fatalReport("Bad record number")));
}

TEST_F(FilesTest, BothBinaryModesCreateAMissingFileEmpty) {
    for (ChannelMode mode : {ChannelMode::Binary, ChannelMode::BinaryShared}) {
        // Each mode gets a name of its own, so the second round also starts with a missing file.
        std::string name = path(mode == ChannelMode::Binary ? "new.bin" : "shared.bin");
        FOPEN(name, 1, mode);
        EXPECT_EQ(FSIZE(1), 0);
        EXPECT_EQ(FGETN(1, 10), "");
        FCLOSE(1);
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
        EXPECT_EQ(std::filesystem::file_size(name), 0u);
    }
}

TEST_F(FilesTest, BinaryModesReadTheRunningExecutable) {
    // The executable cannot be opened for writing while it runs: both modes still read it.
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    for (ChannelMode mode : {ChannelMode::BinaryShared, ChannelMode::Binary}) {
        FOPEN(self, 1, mode);
        // The literal is split because E is a hex digit and would be taken into the escape before
        // it.
        EXPECT_EQ(FGETN(1, 4),
                  "\x7F"
                  "ELF");
        // The size is narrowed to 32 bits for the comparison, which holds for an executable below
        // 2 GiB.
        EXPECT_EQ(FSIZE(1), static_cast<int32_t>(std::filesystem::file_size(self)));
        FCLOSE(1);
    }
}

// ---- output and append

TEST_F(FilesTest, OutputEmptiesTheFileAndWritesBytesAsTheyAre) {
    // The old content is 25 bytes long and the new one 10, so anything not emptied would show
    // behind the new bytes.
    writeFile(path("out.txt"), "old contents that must go");
    FOPEN(path("out.txt"), 2, ChannelMode::Output);
    FWRITE(2, "ONE", true);
    // The lengths 3 here and 10 below are given because a NUL inside a literal would otherwise end
    // the string. A true last argument of FWRITE adds CR LF, also after an empty text.
    FWRITE(2, std::string("\0\x1A\xFF", 3), false);
    FWRITE(2, "", true);
    FCLOSE(2);
    EXPECT_EQ(readFile(path("out.txt")), std::string("ONE\r\n\0\x1A\xFF\r\n", 10));
}

TEST_F(FilesTest, AppendWritesAtTheFirstMarkAmongTheLast128Bytes) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // With 200 bytes the last 128 start at offset 72. A mark at 72 is therefore the first that
    // counts, and one at 71 is left alone as ordinary content.
    const std::string body(200, 'x');
    // Works on a copy, so body stays free of marks for the expected contents. In the case with
    // marks at 150 and 180 the first one wins: writing starts at 150 and the rest of the old file
    // goes, leaving 151 bytes.
    auto withMark = [&](size_t at) {
        std::string b = body;
        b[at] = '\x1A';
        return b;
    };
    // clang-format off
    const Case cases[] = {
        {"mark at the end", "AB\x1A", "ABC"},
        {"no mark", "AB", "ABC"},
        {"two marks in the tail", withMark(150).replace(180, 1, "\x1A"), body.substr(0, 150) + "C"},
        {"mark on the first tail byte", withMark(72), body.substr(0, 72) + "C"},
        {"mark before the tail", withMark(71), withMark(71) + "C"},
    };
    // clang-format on
    for (const Case& c : cases) {
        writeFile(path("log.txt"), c.before);
        FOPEN(path("log.txt"), 2, ChannelMode::Append);
        FWRITE(2, "C", false);
        FCLOSE(2);
        EXPECT_EQ(readFile(path("log.txt")), c.after) << c.what;
    }
    // Append on a missing file creates it and starts at the beginning.
    FOPEN(path("missing.txt"), 2, ChannelMode::Append);
    FWRITE(2, "C", true);
    FCLOSE(2);
    EXPECT_EQ(readFile(path("missing.txt")), "C\r\n");
}

TEST_F(FilesTest, AFileWrittenOnOneChannelIsNotOpenOnAnother) {
    writeFile(path("doc.txt"), "the document");
    // The second name leads to the same file, so comparing paths would not be enough to find that
    // it is already open.
    std::filesystem::create_hard_link(path("doc.txt"), path("link.txt"));
    FOPEN(path("doc.txt"), 1, ChannelMode::BinaryShared);
    for (ChannelMode mode : {ChannelMode::Output, ChannelMode::Append})
        for (const char* name : {"doc.txt", "link.txt"})
            EXPECT_EXIT(FOPEN(path(name), 2, mode), ExitedWithCode(255),
                        Eq(fatalReport("File already open")))
                << name;
    // The refusal must come before the file is emptied, or opening it for output would have
    // destroyed it.
    EXPECT_EQ(readFile(path("doc.txt")), "the document");
    FOPEN(path("doc.txt"), 2, ChannelMode::Input);  // reading it twice is fine
    // Here the file is a new one and the channel is what is taken: number 2 is still reading the
    // document. The message is the same.
    EXPECT_EXIT(FOPEN(path("other.txt"), 2, ChannelMode::Output), ExitedWithCode(255),
                Eq(fatalReport("File already open")));
}

// ---- channels

TEST_F(FilesTest, ChannelNumbers) {
    writeFile(path("a.txt"), "A");
    EXPECT_EQ(FREEFNUM(), 1);
    FOPEN(path("a.txt"), 1, ChannelMode::Input);
    FOPEN(path("a.txt"), 2, ChannelMode::Input);
    // The lowest free number is given, so closing channel 1 makes it the answer again although 2
    // is still open.
    EXPECT_EQ(FREEFNUM(), 3);
    FCLOSE(1);
    EXPECT_EQ(FREEFNUM(), 1);
    FCLOSE(1);  // closing a closed channel does nothing
    FOPEN(path("a.txt"), 255, ChannelMode::Input);
    FCLOSE();
    EXPECT_EQ(FREEFNUM(), 1);
    EXPECT_EXIT(FSIZE(2), ExitedWithCode(255), Eq(fatalReport("Bad file name or number")));
    // Channels run from 1 to 255; 0 and 256 lie just outside on either side.
    for (int32_t bad : {0, -1, 256, 70000})
        EXPECT_EXIT(FOPEN(path("a.txt"), bad, ChannelMode::Input), ExitedWithCode(255),
                    Eq(fatalReport("Bad file name or number")))
            << bad;
}

TEST_F(FilesTest, OperationsOutsideTheirModeAreBadFileMode) {
    // One channel each for input, output and binary stays open throughout. The refused calls run
    // in child processes, so none of them disturbs the channels for the next.
    writeFile(path("a.txt"), "A\r\n");
    FOPEN(path("a.txt"), 1, ChannelMode::Input);
    FOPEN(path("out.txt"), 2, ChannelMode::Output);
    FOPEN(path("a.txt"), 3, ChannelMode::Binary);
    const Text bad = fatalReport("Bad file mode");
    Text text = "xx";
    EXPECT_EXIT(FATEND(2), ExitedWithCode(255), Eq(bad));
    EXPECT_EXIT(FGETLINE(2), ExitedWithCode(255), Eq(bad));
    EXPECT_EXIT(FWRITE(1, "x", false), ExitedWithCode(255), Eq(bad));
    EXPECT_EXIT(FWRITE(3, "x", false), ExitedWithCode(255), Eq(bad));
    EXPECT_EXIT(FGETN(1, 1), ExitedWithCode(255), Eq(bad));
    EXPECT_EXIT(FGETAT(2, 1, text), ExitedWithCode(255), Eq(bad));
    EXPECT_EXIT(FGETLINE(3), ExitedWithCode(255), Eq(bad));
}

// ---- the host's refusals

TEST_F(FilesTest, HostRefusalsEndWithTheirMessages) {
    std::filesystem::create_directory(path("sub"));
    // Ten characters more than a single name may have, so the host refuses it for its length
    // whatever the directory holds.
    const std::string longName(NAME_MAX + 10, 'n');
    // When only the last part of the name is missing, the message speaks of the file; when
    // something before it is missing or is no directory, as in "/dev/null/a.txt", it speaks of the
    // path.
    struct Case {
        const char* name;
        std::string file;
        ChannelMode mode;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"missing file", path("none.txt"), ChannelMode::Input, "File not found"},
        {"missing directory, input", path("nodir/a.txt"), ChannelMode::Input, "Path not found"},
        {"missing directory, output", path("nodir/a.txt"), ChannelMode::Output, "Path not found"},
        {"missing directory, binary", path("nodir/a.txt"), ChannelMode::Binary, "Path not found"},
        {"a file as a directory", "/dev/null/a.txt", ChannelMode::Output, "Path not found"},
        {"another drive", "Q:\\TMP\\A.TXT", ChannelMode::Input, "Path not found"},
        {"name too long", path(longName), ChannelMode::Output, "Bad file name"},
        {"a directory, input", path("sub"), ChannelMode::Input, "Bad file name"},
        {"a directory, output", path("sub"), ChannelMode::Output, "Bad file name"},
        {"the empty name", "", ChannelMode::Input, "Bad file name"},
        // A name with wildcards is a directory listing, never a file to write.
        {"wildcards, output", path("*.*"), ChannelMode::Output, "Bad file name"},
        {"wildcard, append", path("a?.txt"), ChannelMode::Append, "Bad file name"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EXIT(FOPEN(c.file, 1, c.mode), ExitedWithCode(255), Eq(fatalReport(c.message)))
            << c.name;
}

TEST_F(FilesTest, AFileThatMayNotBeWrittenIsPermissionDenied) {
    // The file must be made before its directory loses the write permission. Mode 0555 still lets
    // the directory be searched, so ro.txt is found and the refusal comes from its own mode 0444.
    writeFile(path("ro.txt"), "keep");
    chmod(path("ro.txt").c_str(), 0444);
    chmod(dir.c_str(), 0555);
    // Called only inside a death test's child, so the change of user does not reach the test
    // process. Exit code 3 keeps a failed change from passing for the expected 255.
    auto openAsOrdinaryUser = [&](const std::string& name, ChannelMode mode) {
        // Root may write any file; an ordinary user may not write this one, nor create a file
        // in this directory.
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(3);
        FOPEN(path(name), 2, mode);
    };
    struct Case {
        const char* name;
        ChannelMode mode;
    };
    // clang-format off
    const Case cases[] = {
        {"ro.txt", ChannelMode::Output},     {"ro.txt", ChannelMode::Append},
        {"new.txt", ChannelMode::Output},    {"new.txt", ChannelMode::Append},
        {"new.bin", ChannelMode::Binary},    {"new.bin", ChannelMode::BinaryShared},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EXIT(openAsOrdinaryUser(c.name, c.mode), ExitedWithCode(255),
                    Eq(fatalReport("Permission denied")))
            << c.name << " in mode " << static_cast<int>(c.mode);
    // An output open that is refused must not have emptied the file first.
    EXPECT_EQ(readFile(path("ro.txt")), "keep");
    EXPECT_FALSE(std::filesystem::exists(path("new.bin")));
}

TEST_F(FilesTest, AWriteThatDoesNotFitIsDiskFull) {
    // On Linux this device opens normally and refuses each write for lack of space, so the failure
    // comes from FWRITE and not from FOPEN.
    FOPEN("/dev/full", 2, ChannelMode::Output);
    EXPECT_EXIT(FWRITE(2, "x", true), ExitedWithCode(255), Eq(fatalReport("Disk full")));
}

// No open waits for a FIFO's other end: without a writer it reads as empty, without a reader
// it is refused. The alarm ends a child that hangs.
TEST_F(FilesTest, AFifoOpensWithoutWaitingForItsOtherEnd) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    writeFile(path("a.txt"), "A");
    auto readWithoutAWriter = [&] {
        alarm(20);
        FOPEN(path("a.txt"), 1, ChannelMode::Input);
        FOPEN(fifo, 2, ChannelMode::Input);
        // The plain file on channel 1 is the counterpart that shows channelIsRegularFile telling
        // the two apart.
        bool asExpected = channelIsRegularFile(1) && !channelIsRegularFile(2) && FATEND(2) != 0;
        _exit(asExpected ? 0 : 1);
    };
    EXPECT_EXIT(readWithoutAWriter(), ExitedWithCode(0), Eq(""));
    auto writeWithoutAReader = [&] {
        alarm(20);
        FOPEN(fifo, 2, ChannelMode::Output);
        // Reached only if the open succeeds without a reader; the code 0 then fails the
        // expectation of 255.
        _exit(0);
    };
    EXPECT_EXIT(writeWithoutAReader(), ExitedWithCode(255), Eq(fatalReport("Device unavailable")));
}

TEST_F(FilesTest, AStreamWhoseReaderWentAwayIsDeviceIOErrorNotABrokenPipe) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto writeAfterTheReaderLeft = [&] {
        // A non-blocking open for reading returns without waiting for a writer, and having this
        // reader is what lets the FOPEN below succeed.
        int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader < 0) _exit(3);
        FOPEN(fifo, 2, ChannelMode::Output);
        FWRITE(2, "read", true);
        close(reader);
        // With the reader closed, this write meets a broken pipe. The signal for it would end the
        // child without an exit code, so it has to be kept from doing so for the report and the
        // 255 to appear.
        FWRITE(2, "gone", true);
    };
    EXPECT_EXIT(writeAfterTheReaderLeft(), ExitedWithCode(255),
                Eq(fatalReport("Device I/O error")));
}

TEST_F(FilesTest, NoHandleLeftIsTooManyFiles) {
    writeFile(path("a.txt"), "A");
    auto openWithoutHandles = [&] {
        rlimit none{0, 0};
        // The current limits are read first so that only the soft one changes. Descriptors already
        // open keep working at a limit of 0, so standard error can still take the report, while a
        // new open fails.
        getrlimit(RLIMIT_NOFILE, &none);
        none.rlim_cur = 0;
        if (setrlimit(RLIMIT_NOFILE, &none) != 0) _exit(3);
        FOPEN(path("a.txt"), 1, ChannelMode::Input);
    };
    EXPECT_EXIT(openWithoutHandles(), ExitedWithCode(255), Eq(fatalReport("Too many files")));
}

// ---- devices

TEST(DeviceNames, WhatANameNames) {
    // The colon makes the device: "LPT1" is a file name, and so is a device name behind a drive
    // and path. Case does not matter and "BIN" may follow the colon. A single letter before the
    // colon is a drive, while a longer name that is not supported, such as "LPT4:", is Unknown.
    struct Case {
        const char* name;
        DeviceKind kind;
    };
    // clang-format off
    const Case cases[] = {
        {"LPT1:", DeviceKind::Printer},  {"lpt2:", DeviceKind::Printer},
        {"LPT3:BIN", DeviceKind::Printer}, {"Prn:bin", DeviceKind::Printer},
        {"NUL:", DeviceKind::Null},      {"nul:BIN", DeviceKind::Null},
        {"COM1:", DeviceKind::Unknown},  {"LPT4:", DeviceKind::Unknown},
        {"C:", DeviceKind::NotDevice},   {"C:BIN", DeviceKind::NotDevice},
        {"LPT1", DeviceKind::NotDevice}, {"C:\\LPT1:", DeviceKind::NotDevice},
        {"OUT.TXT", DeviceKind::NotDevice}, {"", DeviceKind::NotDevice},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(deviceKindOf(c.name), c.kind) << c.name;
}

// The printer is whatever `lpr` comes first on PATH: here a script in the test's directory.
class PrinterTest : public FilesTest {
protected:
    // The test's directory goes in front of the old PATH instead of replacing it, because the
    // scripts still need programs such as cat. The script learns where to put the printout from
    // the environment it inherits.
    void SetUp() override {
        FilesTest::SetUp();
        std::filesystem::create_directory(path("bin"));
        savedPath = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (path("bin") + ":" + savedPath).c_str(), 1);
        setenv("ZELO_TEST_PRINTOUT", path("printout").c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("ZELO_TEST_PRINTOUT");
        FilesTest::TearDown();
    }
    // Puts a shell script in place as `lpr`, replacing an earlier one; the execute permission is
    // needed for it to be started. Call it before opening the printer channel.
    void spooler(const std::string& script) {
        writeFile(path("bin/lpr"), "#!/bin/sh\n" + script + "\n");
        chmod(path("bin/lpr").c_str(), 0755);
    }
    std::string savedPath;
};

TEST_F(PrinterTest, BytesReachTheSpoolerUnchanged) {
    // The redirection empties the printout each time the script starts, so the second device is
    // not compared with leftovers of the first.
    spooler("exec cat > \"$ZELO_TEST_PRINTOUT\"");
    // The length 8 counts the NUL in the middle, and the split keeps the E from being read as part
    // of the escape. The bytes include 0x1A and CR LF, which mean something when text is read but
    // must pass untouched here.
    const std::string bytes(
        "\x1B"
        "E\0\x1A\r\n\xFF\x0C",
        8);
    for (const char* device : {"LPT1:BIN", "prn:"}) {
        FOPEN(device, 2, ChannelMode::Output);
        FWRITE(2, bytes, false);
        FWRITE(2, "line", true);
        FCLOSE(2);  // waits for the spooler, so the printout is complete here
        EXPECT_EQ(readFile(path("printout")), bytes + "line\r\n") << device;
    }
}

TEST_F(PrinterTest, ASpoolerThatFailsIsDeviceFault) {
    // The script reads everything before it fails, so the data is taken and only the exit status 3
    // tells of the fault. FCLOSE, which waits for the spooler, is where that can be seen.
    spooler("cat > /dev/null; exit 3");
    auto print = [] {
        FOPEN("LPT1:", 2, ChannelMode::Output);
        FWRITE(2, "page", true);
        FCLOSE(2);
    };
    EXPECT_EXIT(print(), ExitedWithCode(255), Eq(fatalReport("Device fault")));
}

TEST_F(PrinterTest, ASpoolerThatStopsReadingIsDeviceFaultNotABrokenPipe) {
    spooler("exit 0");
    // More than a pipe holds, so the write meets the closed pipe.
    const std::string block(32767, 'x');
    // 64 blocks of 32767 bytes are about 2 MB. The script's exit status is 0 and the channel is
    // never closed here, so the report has to come from a failing write.
    auto printMuch = [&] {
        FOPEN("LPT1:BIN", 2, ChannelMode::Output);
        for (int i = 0; i < 64; ++i) FWRITE(2, block, false);
    };
    EXPECT_EXIT(printMuch(), ExitedWithCode(255), Eq(fatalReport("Device fault")));
}

TEST_F(PrinterTest, NoSpoolerIsDeviceUnavailable) {
    // PATH holds only the test's directory, still empty at this point, so an `lpr` installed on
    // the host cannot be found.
    setenv("PATH", path("bin").c_str(), 1);
    EXPECT_EXIT(FOPEN("LPT1:", 2, ChannelMode::Output), ExitedWithCode(255),
                Eq(fatalReport("Device unavailable")));
    writeFile(path("bin/lpr"), "not a program");  // present but cannot be started
    chmod(path("bin/lpr").c_str(), 0644);
    EXPECT_EXIT(FOPEN("LPT1:", 2, ChannelMode::Output), ExitedWithCode(255),
                Eq(fatalReport("Device unavailable")));
}

TEST_F(PrinterTest, OtherDevicesAndModes) {
    EXPECT_EXIT(FOPEN("COM1:", 2, ChannelMode::Output), ExitedWithCode(255),
                Eq(fatalReport("Device unavailable")));
    // A working spooler is set up first, so that the refusal can only be due to the input mode.
    spooler("exec cat > \"$ZELO_TEST_PRINTOUT\"");
    EXPECT_EXIT(FOPEN("LPT1:", 1, ChannelMode::Input), ExitedWithCode(255),
                Eq(fatalReport("Bad file mode")));

    // Had "NUL:" been taken for a relative file name, the file would appear in the current
    // directory, where the checks below look for it.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    FOPEN("NUL:", 2, ChannelMode::Output);
    FWRITE(2, "discarded", true);
    FCLOSE(2);
    FOPEN("nul:", 1, ChannelMode::Input);
    EXPECT_TRUE(FATEND(1));
    FCLOSE(1);
    EXPECT_FALSE(std::filesystem::exists(path("NUL:")));
    EXPECT_FALSE(std::filesystem::exists(path("nul:")));
    // The working directory is left before the temporary directory goes, so later tests do not run
    // inside a removed one.
    ASSERT_EQ(chdir("/"), 0);
}

}  // namespace
}  // namespace zelo
