// The Windows platform layer on a real Windows file system (under wine): outputs that land
// whole or leave the file as it was, DOS names that lead back to the system's directories by
// their wide names and never reach a file through its short name, the printer ports as the
// host's devices, the PE image end of real programs read through a mapping, whole host files,
// and the plain program's input passed through unchanged.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/boundcopy.h"
#include "format/layout.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/mapped.h"
#include "platform/ownfile.h"
#include "winfiles.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;

using wintest::readAll;
using wintest::utf8;
using wintest::writeAll;

// A fresh directory whose name the code page cannot hold, made the working directory (a
// directory the system gives ZELO) for the test; DOS names below it are built from its DOS
// form, as EXTFSPEC builds them from CURDIR.
class WideDirectory : public ::testing::Test {
protected:
    fs::path dir;
    fs::path saved;
    Text dos;  // "C:\...\ZELO-ДМИТРИЙ-n", the DOS form with the drive

    void SetUp() override {
        saved = fs::current_path();
        dir =
            fs::temp_directory_path() / (L"zelo-Дмитрий-" + std::to_wstring(GetCurrentProcessId()) +
                                         L"-" + std::to_wstring(GetTickCount64()));
        fs::create_directories(dir);
        fs::current_path(dir);
        dos = CURDRIVE() + ":" + CURDIR("");
    }
    void TearDown() override {
        fs::current_path(saved);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    Text dosName(const Text& name) const { return dos + "\\" + name; }
    size_t entries() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
};

TEST_F(WideDirectory, TheWorkingDirectoryLeadsBackToItselfByItsWideName) {
    EXPECT_NE(CURDIR("").find("ZELO-"), Text::npos) << CURDIR("");
    EXPECT_TRUE(DIREXIST(dos));
    writeAll(dir / "here.txt", "x");
    EXPECT_TRUE(FEXISTS(dosName("HERE.TXT")));
    EXPECT_FALSE(FEXISTS(dosName("THERE.TXT")));
    EXPECT_EQ(fs::u8path(hostPath(dosName("HERE.TXT"))), dir / "HERE.TXT");
}

TEST_F(WideDirectory, AShortNameReachesNoFile) {
    writeAll(dir / "a rather long name.text", "x");
    wchar_t shortPath[MAX_PATH];
    const fs::path longPath = dir / "a rather long name.text";
    ASSERT_GT(GetShortPathNameW(longPath.c_str(), shortPath, MAX_PATH), 0u);
    const std::wstring shortName = fs::path(shortPath).filename().wstring();
    ASSERT_NE(shortName, L"a rather long name.text") << "the file system gives no short names";
    const Text shortDos(shortName.begin(), shortName.end());
    EXPECT_TRUE(FEXISTS(dosName("a rather long name.text")));
    EXPECT_FALSE(FEXISTS(dosName(shortDos))) << shortDos;
    EXPECT_FALSE(entryExists(dosName(shortDos))) << shortDos;
}

// An output written and then finished as it went (an empty failure) or failed.
void output(const Text& name, ChannelMode mode, const Text& bytes, const Text& failure) {
    ASSERT_EQ(outputOpen(name, 9, mode), "");
    ASSERT_EQ(outputWrite(9, bytes), "");
    EXPECT_EQ(outputFinish(9, failure), failure);
}

TEST_F(WideDirectory, OutputsLandWholeOrLeaveTheFileAsItWas) {
    struct Case {
        const char* name;
        bool existed;
        std::string before;
        ChannelMode mode;
        Text failure;
        std::string after;  // "-": no file
    };
    // clang-format off
    const Case cases[] = {
        {"a new file", false, "", ChannelMode::Output, "", "new"},
        {"a new file that failed", false, "", ChannelMode::Output, "Disk full", "-"},
        {"a replaced file", true, "old", ChannelMode::Output, "", "new"},
        {"a replacement that failed", true, "old", ChannelMode::Output, "Disk full", "old"},
        {"an appended file, at its end mark", true, "abc\x1a", ChannelMode::Append, "", "abcnew"},
        {"an append that failed", true, "abc\x1a", ChannelMode::Append, "Disk full", "abc\x1a"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const fs::path file = dir / "out.txt";
        std::error_code ignored;
        fs::remove(file, ignored);
        if (c.existed) writeAll(file, c.before);
        output(dosName("OUT.TXT"), c.mode, "new", c.failure);
        if (c.after == "-")
            EXPECT_FALSE(fs::exists(file)) << c.name;
        else
            EXPECT_EQ(readAll(file), c.after) << c.name;
        EXPECT_EQ(entries(), c.after == "-" ? 0u : 1u) << c.name << ": nothing left beside it";
    }
}

TEST_F(WideDirectory, AReadOnlyFileIsRefusedUntouched) {
    const fs::path file = dir / "kept.txt";
    writeAll(file, "kept");
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(outputOpen(dosName("KEPT.TXT"), 9, ChannelMode::Output), "Permission denied");
    EXPECT_EQ(outputOpen(dosName("KEPT.TXT"), 9, ChannelMode::Append), "Permission denied");
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(readAll(file), "kept");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(WideDirectory, ChannelsReadAtTheirPositions) {
    writeAll(dir / "lines.txt", "one\r\ntwo\r\n\x1a");
    FOPEN(dosName("LINES.TXT"), 3, ChannelMode::Input);
    EXPECT_EQ(FGETLINE(3), "one");
    EXPECT_EQ(FGETLINE(3), "two");
    EXPECT_TRUE(FATEND(3));
    FCLOSE(3);
    FOPEN(dosName("LINES.TXT"), 3, ChannelMode::BinaryReadOnly);
    Text at(3, ' ');
    FGETAT(3, 6, at);
    EXPECT_EQ(at, "two");
    EXPECT_EQ(FSIZE(3), 11);
    FCLOSE(3);
}

TEST_F(WideDirectory, WholeHostFilesAreReadByTheirWideNames) {
    const fs::path file = dir / L"café.txt";
    writeAll(file, "bytes");
    HostFile read = readHostFile(utf8(file), 100);
    EXPECT_EQ(read.failure, "");
    EXPECT_EQ(read.bytes, "bytes");
    EXPECT_EQ(read.modified.size(), 14u) << read.modified;  // "MM/DD/YY HH:MM"
    EXPECT_EQ(readHostFile(utf8(dir / "none.txt"), 100).bytes, "");
    EXPECT_NE(readHostFile(utf8(dir / "none.txt"), 100).failure, "");
    EXPECT_EQ(readHostFile(utf8(dir), 100).failure, "it is a directory");
}

// The printer ports are Windows's devices of those names; a prefix without them has none, and
// no file of such a name is ever made in their stead. NUL: takes every byte.
TEST_F(WideDirectory, DevicesAreTheHostsOwn) {
    EXPECT_EQ(outputOpen("LPT3:", 9, ChannelMode::Output), "Device unavailable");
    EXPECT_EQ(outputOpen("PRN:BIN", 9, ChannelMode::Output), "Device unavailable");
    EXPECT_EQ(outputOpen("COM9:", 9, ChannelMode::Output), "Device unavailable");
    output("NUL:", ChannelMode::Output, "gone", "");
    EXPECT_EQ(entries(), 0u);
}

// The build's zelo.exe by its DOS name: wine's drive Z: is the host's root.
Text zeloProgram() {
    Text path = "Z:" ZELO_BINARY_DIR "/zelo.exe";
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The running test program is a PE with a COFF symbol table; zelo.exe is a stripped one.
TEST(PeImageEnd, RealProgramsEndAtTheirFileEnds) {
    for (const Text& program : {Text(findOwnFile(nullptr)), zeloProgram()}) {
        MappedFile mapped;
        ASSERT_TRUE(mapFile(program, mapped)) << program;
        EXPECT_EQ(imageEndOf(LayoutFile{mapped.bytes, mapped.size}), mapped.size) << program;
        unmapFile(mapped);
    }
}

// zelo.exe with its output a file, given a file or reading it as standard input: the input
// lands as it is, byte for byte, as cat passes it, with no LF made CR LF or CR LF made LF.
TEST_F(WideDirectory, ThePlainProgramPassesItsInputThroughWhereOutputIsNoConsole) {
    const std::string bytes = "first\nsecond caf\xc3\xa9\r\nthird \x1a\xff\n";
    writeAll(dir / "doc.txt", bytes);
    for (const bool named : {true, false}) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        // A file of each run's own: wine's console host of the child may hold its inherited
        // handles a little longer than the child lives.
        const fs::path outPath = dir / (named ? "named.txt" : "input.txt");
        HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        HANDLE in = CreateFileW((dir / "doc.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        ASSERT_NE(in, INVALID_HANDLE_VALUE);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = out;
        startup.hStdInput = in;
        std::wstring program = fs::u8path(hostPath(zeloProgram())).wstring();
        std::wstring commandLine = L"\"" + program + (named ? L"\" doc.txt" : L"\"");
        PROCESS_INFORMATION child{};
        ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child));
        CloseHandle(out);
        CloseHandle(in);
        ASSERT_EQ(WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(child.hProcess, &code);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        EXPECT_EQ(code, 0u) << (named ? "named" : "standard input");
        EXPECT_EQ(readAll(outPath), bytes) << (named ? "named" : "standard input");
    }
}

}  // namespace
}  // namespace zelo
