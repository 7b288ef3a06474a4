// EXTFSPEC against a DOS view made of a real temporary directory (drive C:, current directory
// \WORK), and RINSTR's last occurrences.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../fixtures/temp_drive.h"
#include "dialogs/fspec.h"
#include "platform/dos.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;

constexpr int16_t Unset = 0x7FFF;  // no status EXTFSPEC gives

struct SpecCase {
    Text spec;
    Text defaultExt;
    Text result;
    int16_t status;
    bool resultUsed = true;  // false: the callers do not use the result
};

// Drive C: is a temporary directory; the working directory is one of its subdirectories.
class FileSpec : public ::testing::Test {
protected:
    void check(const SpecCase& c) {
        Text result = "previous";
        int16_t status = Unset;
        EXTFSPEC(c.spec, c.defaultExt, result, status);
        EXPECT_EQ(status, c.status) << "EXTFSPEC(\"" << c.spec << "\", \"" << c.defaultExt << "\")";
        if (c.resultUsed) {
            EXPECT_EQ(result, c.result)
                << "EXTFSPEC(\"" << c.spec << "\", \"" << c.defaultExt << "\")";
        }
        EXPECT_EQ(CURDRIVE(), "C");
    }

    fixture::TempDrive drive{"fspec"};
    const fs::path root = drive.root;
};

// Current drive C, current directory \WORK, C:\WORK\SUB and C:\TEMP exist, C:\WORK\A does
// not, and there is no drive Q.
class DosView : public FileSpec {
protected:
    void SetUp() override {
        FileSpec::SetUp();
        fs::create_directories(root / "WORK" / "SUB");
        fs::create_directories(root / "TEMP");
        fs::current_path(root / "WORK");
    }
};

TEST_F(DosView, CompletesAndJudgesNames) {
    // clang-format off
    const SpecCase cases[] = {
        {"report.txt", "", "C:\\WORK\\REPORT.TXT", 0},
        {"report", "", "C:\\WORK\\REPORT.", 0},
        {"report", ".DOC", "C:\\WORK\\REPORT.DOC", 0},
        {"\\temp\\x.b", "", "C:\\TEMP\\X.B", 0},
        {"sub", "", "C:\\WORK\\SUB\\*.*", 0},
        {"c:", "", "C:\\WORK\\*.*", 0},
        {".", "", "C:\\WORK\\*.*", 0},
        {"..", "", "C:\\*.*", 0},
        {"\\", "", "C:\\*.*", 0},
        {"..\\..", "", "", -1, false},
        {"a/b.txt", "", "C:\\WORK\\A\\B.TXT", 2},
        {"verylongname.text", "", "C:\\WORK\\VERYLONG.TEX", 0},
        {"a.b.c", "", "", -1, false},
        {"a+b.txt", "", "", -1},
        {"", "", "", -1},
        {"q:x.txt", "", "", 1, false},
        {"cd:x", "", "", -1, false},
        {"c:\\work\\\\x", "", "", -1, false},
        {"*.txt", "", "C:\\WORK\\*.TXT", 0},
    };
    // clang-format on
    for (const SpecCase& c : cases) check(c);
}

TEST_F(DosView, DefaultExtensionAndNameCuts) {
    // clang-format off
    const SpecCase cases[] = {
        {"report", "doc", "C:\\WORK\\REPORT.DOC", 0},
        {"report", ".markdown", "C:\\WORK\\REPORT.MAR", 0},
        {"report", "markdown", "C:\\WORK\\REPORT.MAR", 0},
        {"report.", ".DOC", "C:\\WORK\\REPORT.", 0},       // an extension given empty stays empty
        {"report.t", ".DOC", "C:\\WORK\\REPORT.T", 0},
        {".profile", "", "C:\\WORK\\.PRO", 0},
        {"VeryLongDirectory\\x", "", "C:\\WORK\\VERYLONG\\X.", 2},
        {"sub.directory\\x", "", "C:\\WORK\\SUB.DIR\\X.", 2},
        {"a b.txt", "", "C:\\WORK\\A B.TXT", 0},           // blanks are allowed
        {"\x84" "rger.txt", "", "C:\\WORK\\\x8E" "RGER.TXT", 0},
    };
    // clang-format on
    for (const SpecCase& c : cases) check(c);
}

TEST_F(DosView, PathsFromTheRootAndUpwards) {
    // clang-format off
    const SpecCase cases[] = {
        {"c:\\", "", "C:\\*.*", 0},
        {"C:/temp/", "", "C:\\TEMP\\*.*", 0},
        {"sub\\", "", "C:\\WORK\\SUB\\*.*", 0},
        {"a\\", "", "C:\\WORK\\A\\*.*", 2},
        {"sub\\..\\..\\temp\\f", "", "C:\\TEMP\\F.", 0},
        {".\\sub\\.\\f.txt", "", "C:\\WORK\\SUB\\F.TXT", 0},
        {"\\work\\sub", "", "C:\\WORK\\SUB\\*.*", 0},
        {"c:sub", "", "C:\\WORK\\SUB\\*.*", 0},
        {"\\..", "", "", -1, false},                       // above the root
        {"\\\\x", "", "", -1, false},
        {"sub\\\\", "", "", -1, false},
        {"..\\a\\b.txt", "", "C:\\A\\B.TXT", 2},
    };
    // clang-format on
    for (const SpecCase& c : cases) check(c);
}

TEST_F(DosView, DrivesOtherThanC) {
    // clang-format off
    const SpecCase cases[] = {
        {"q:x.txt", "", "Q:\\X.TXT", 1},
        {"q:", "", "Q:\\*.*", 1},
        {"q:\\x\\y\\z.txt", "", "Q:\\X\\Y\\Z.TXT", 1},     // the name after the first directory
        {"q:x\\", "", "Q:\\X\\*.*", 2},                    // a missing drive's directory is missing
        {"1:x", "", "1:\\X.", 1},
        {"c:x:y", "", "", -1, false},
        {":x", "", "", -1, false},
    };
    // clang-format on
    for (const SpecCase& c : cases) check(c);
}

TEST_F(DosView, MalformedCharactersAnywhere) {
    const Text bad[] = {"\"", "+", ",",    ";",    "<",    "=",           ">", "[",
                        "]",  "|", "\x01", "\x1F", "\x7F", Text(1, '\0'), "\t"};
    for (const Text& b : bad) {
        check({"sub\\a" + b + "b.txt", "", "", -1});
        check({b + "q:\\..\\..", "", "", -1});
    }
    for (const Text& good : {Text("?"), Text("*"), Text(" "), Text("\x80"), Text("\xFF")})
        check({"a" + good + "b", "", "C:\\WORK\\A" + good + "B.", 0});
}

TEST_F(DosView, SpecAndResultMayBeOneText) {
    Text name = "sub/new.txt";
    int16_t status = Unset;
    EXTFSPEC(name, "", name, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(name, "C:\\WORK\\SUB\\NEW.TXT");
}

TEST_F(DosView, AFileIsNotADirectory) {
    std::ofstream(root / "WORK" / "SUB" / "PLAIN") << "x";
    check({"sub\\plain", "", "C:\\WORK\\SUB\\PLAIN.", 0});
    check({"sub\\plain\\x.txt", "", "C:\\WORK\\SUB\\PLAIN\\X.TXT", 2});
}

// The host's own names are lower or mixed case; EXTFSPEC's answer must still reach them.
class HostNames : public FileSpec {
protected:
    void SetUp() override {
        FileSpec::SetUp();
        fs::create_directories(root / "work" / "Sub");
        fs::create_directories(root / "temp");
        std::ofstream(root / "work" / "report.txt") << "report";
        fs::current_path(root / "work");
    }
    fs::path reached(const Text& spec, int16_t expectedStatus = 0) {
        Text result;
        int16_t status = Unset;
        EXTFSPEC(spec, "", result, status);
        EXPECT_EQ(status, expectedStatus) << spec << " gave " << result;
        return fs::path(hostPath(result)).lexically_normal();
    }
};

TEST_F(HostNames, TheCompletedNameReachesTheMeantFile) {
    EXPECT_EQ(reached("report.txt"), root / "work" / "report.txt");
    EXPECT_EQ(reached("REPORT.TXT"), root / "work" / "report.txt");
    EXPECT_EQ(reached("sub/new.txt"), root / "work" / "Sub" / "new.txt");
    EXPECT_EQ(reached("..\\TEMP\\out.b"), root / "temp" / "out.b");
    EXPECT_EQ(reached("\\temp\\x"), root / "temp" / "x.");
}

TEST_F(HostNames, CurrentDirectoryComesFromTheHost) {
    fs::current_path(root / "work" / "Sub");
    EXPECT_EQ(reached("f.txt"), root / "work" / "Sub" / "f.txt");
    Text result;
    int16_t status = Unset;
    EXTFSPEC("f.txt", "", result, status);
    EXPECT_EQ(result, "C:\\WORK\\SUB\\F.TXT");
}

// The host is asked about the names as typed: a long name is found whole, and a name whose 8.3
// form matches an existing one is not taken for it.
TEST_F(HostNames, LongNamesAreLookedUpUncut) {
    fs::create_directories(root / "work" / "VeryLongDirectory");
    // clang-format off
    const SpecCase cases[] = {
        {"VeryLongDirectory\\x.txt", "", "C:\\WORK\\VERYLONG\\X.TXT", 0},
        {"verylongdirectory/", "", "C:\\WORK\\VERYLONG\\*.*", 0},
        {"verylongdirectory", "", "C:\\WORK\\VERYLONG\\*.*", 0},
        {"VeryLongDirectoryX\\x.txt", "", "C:\\WORK\\VERYLONG\\X.TXT", 2},
        {"verylong\\x.txt", "", "C:\\WORK\\VERYLONG\\X.TXT", 2},
        {"verylong", "", "C:\\WORK\\VERYLONG.", 0},
        {"\\work\\VeryLongDirectory\\..\\sub\\x", "", "C:\\WORK\\SUB\\X.", 0},
    };
    // clang-format on
    for (const SpecCase& c : cases) check(c);
}

// The working directory is looked up as itself, whatever its name holds and whatever siblings
// share its DOS form.
TEST_F(HostNames, TheWorkingDirectoryIsItselfWhateverItsName) {
    fs::create_directories(root / "work" / "Foo");
    fs::create_directories(root / "work" / "back" / "slash");
    struct Case {
        const char* dir;
        Text dos;
    };
    const Case cases[] = {{"foo", "FOO"}, {"back\\slash", "BACK\\SLASH"}, {"q?dir", "Q?DIR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        fs::create_directories(root / "work" / c.dir / "inner");
        fs::current_path(root / "work" / c.dir);
        check({"x.txt", "", "C:\\WORK\\" + c.dos + "\\X.TXT", 0});
        check({"inner\\x.txt", "", "C:\\WORK\\" + c.dos + "\\INNER\\X.TXT", 0});
        check({"inner", "", "C:\\WORK\\" + c.dos + "\\INNER\\*.*", 0});
    }
}

TEST_F(HostNames, WorkingDirectoryOutsideDriveC) {
    // The drive's current directory cannot be read: the path starts at its root.
    fs::current_path(root.parent_path());
    EXPECT_EQ(reached("temp\\f.txt"), root / "temp" / "f.txt");
}

TEST(Rinstr, LastOccurrence) {
    struct Case {
        Text text, pattern;
        int32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {"ABCABC", "BC", 5},
        {"XABCY", "ABC", 2},                         // the only occurrence
        {"ABC", "", 4},                              // empty pattern: length + 1
        {"", "X", 0},
        {"", "", 0},
        {"AB", "ABC", 0},                            // longer than the text
        {"ABC", "abc", 0},                           // case matters
        {"AAAA", "AA", 3},
        {"ONE\r\nTWO\r", "\r", 9},                   // a block ending in CR: its length
        {"C:\\ZELO\\ZELO.EXE", "\\", 8},
        {Text("A\0B\0", 4), Text(1, '\0'), 4},
    };
    // clang-format on
    for (const Case& c : cases) {
        int32_t position = -1;
        RINSTR(c.text, c.pattern, position);
        EXPECT_EQ(position, c.expected) << "RINSTR(\"" << c.text << "\", \"" << c.pattern << "\")";
    }
}

}  // namespace
}  // namespace zelo
