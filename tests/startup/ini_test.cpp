// ZELO.INI: UNESCAPE's escapes, the records and their case rules, the colour columns, the
// messages on the start-up screen, and where the file is looked for.
#include "startup/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../fixtures/screen_rows.h"
#include "../fixtures/temp_drive.h"
#include "document/lines.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "startup/options.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;
using fixture::screenRows;

// A slash takes the three characters after it when all are digits; only at the end of the value
// may there be fewer, even none. So "/12X" stays, "x/12" ends in character 12, and a lone "/"
// becomes character 0. In "/1/2" the first slash is followed by "1/2" and stays, while the second
// has only "2" left and becomes character 2. "/0123" uses up 012 and keeps the 3.
TEST(Unescape, SlashAndUpToThreeDigitsBecomeOneCharacter) {
    struct Case {
        std::string value;
        std::string result;
    };
    // clang-format off
    const Case cases[] = {
        {"/027E", "\x1b" "E"},
        {"/027/038", "\x1b\x26"},
        {"A/B", "A/B"},
        {"/12X", "/12X"},
        {"/", std::string(1, '\0')},
        {"x/12", "x\f"},
        {"/1/2", "/1\x02"},
        {"/047065", "/065"},                 // a produced "/" starts no escape
        {"/0123", "\x0c" "3"},
        {"(none)", ""},
        {"(NONE)", ""},
        {"(none)x", "(none)x"},
        {"/255/256", "\xff/256"},            // no character above 255: left as it stands
        {"/999", "/999"},
        {"", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        // UNESCAPE rewrites its argument in place, so each case works on a copy and the original
        // is still there for the failure message.
        Text value = c.value;
        UNESCAPE(value);
        EXPECT_EQ(value, c.result) << "value \"" << c.value << "\"";
    }
}

// Gives each test a temporary drive C: with three separate places for a ZELO.INI: the root (dir),
// the current directory (work) and the program's directory (bin). The settings and the screen are
// globals, so SetUp puts them back to a known state before every test.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive.enter("work");
        fs::create_directories(dir / "bin");
        dosMapping.exePath = (dir / "bin" / "zelo").string();
        // The line index is a global that outlives a test, so it is allocated only when no earlier
        // test has done so.
        if (lineIndex.entries == nullptr) allocateLineIndex();
        printerSettings = PrinterSettings{};
        colorScheme = ColorScheme{};
        screen.pendingKeys.clear();
        SETROWS(25);
        SETCOLOR(7, 0);
        CLRSCRN();
    }
    // A test may end with a channel still open, as the one on file order does with channel 1.
    void TearDown() override { FCLOSE(); }
    // The file at the root of drive C:, lines ending in CR LF.
    void writeIni(const fs::path& where, const std::vector<std::string>& lines) {
        std::ofstream out(where, std::ios::binary);
        for (const std::string& line : lines) out << line << "\r\n";
    }
    // Runs READINI over a file at the root of drive C:. The screen is cleared first, so the rows a
    // test compares come from this reading alone. One key is queued, which serves one pause: pass
    // at most one invalid record.
    void readRecords(const std::vector<std::string>& lines) {
        writeIni(dir / "ZELO.INI", lines);
        CLRSCRN();
        // A key already pressed ends the pause after an invalid record at once.
        screen.pendingKeys.push_back("x");
        READINI();
        // When no record was invalid there was no pause to use the key up, and it must not be left
        // for the next reading.
        screen.pendingKeys.clear();
    }

    fixture::TempDrive drive{"ini"};
    // Must stay below drive: members are initialised in the order of their declaration, and this
    // one copies the drive's root.
    const fs::path dir = drive.root;
};

// The foreground and background numbers of a ColorScheme without its attribute bytes, so that one
// comparison covers all eight.
struct ColourNumbers {
    int16_t textFg, textBg, barFg, barBg, markFg, markBg, foundFg, foundBg;
    bool operator==(const ColourNumbers&) const = default;
};

// Lets a failed EXPECT_EQ print the colours as foreground/background pairs instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ColourNumbers& c) {
    return out << c.textFg << "/" << c.textBg << " " << c.barFg << "/" << c.barBg << " " << c.markFg
               << "/" << c.markBg << " " << c.foundFg << "/" << c.foundBg;
}

ColourNumbers colours() {
    const ColorScheme& c = colorScheme;
    return {c.textFg, c.textBg, c.barFg, c.barBg, c.markFg, c.markBg, c.foundFg, c.foundBg};
}

// The same colours that "COLOR=150 151 157 143" spells out: 15 on 0, 15 on 1, 15 on 7, 14 on 3.
const ColourNumbers defaultColours = {15, 0, 15, 1, 15, 7, 14, 3};

// PORT and the printer strings are known in any letter case, COLOR in capitals only, and the "="
// must follow the name directly. PORT keeps "(NONE)" as text, while INITT turns "(none)" into an
// empty string. Blanks at the end of a value are dropped, those in front are kept.
TEST_F(IniTest, EachRecordSetsItsFieldAndNoOther) {
    struct Case {
        const char* line;
        PrinterSettings printer;
        // COLOR is read by column: two characters of foreground, one of background, one skipped,
        // four times over. " 72 010" gives 7 on 2, then 1 on 0. Columns past the end of the record
        // count as 0. Foregrounds wrap modulo 32, so "-9" gives 23 and "99" gives 3, and ".5"
        // rounds to 0.
        ColourNumbers colours;
        bool invalid;
    };
    // Every field differs from its default or from its neighbours, so a record that writes to the
    // wrong field shows up.
    const PrinterSettings initial = {
        .port = "LPT1:", .initT = "T", .initW = "W", .afterF = "F", .afterP = "P"};
    // Returns a copy of initial with one change made, so that a row of the table states only what
    // its record alters.
    auto with = [&](auto change) {
        PrinterSettings p = initial;
        change(p);
        return p;
    };
    // clang-format off
    const Case cases[] = {
        {"port=LPT2:", with([](auto& p) { p.port = "LPT2:"; }), defaultColours, false},
        {"PoRt=out file.prn", with([](auto& p) { p.port = "out file.prn"; }), defaultColours, false},
        {"PORT=(NONE)", with([](auto& p) { p.port = "(NONE)"; }), defaultColours, false},
        {"PORT = LPT2:", initial, defaultColours, true},
        {"PTYPE=laser", initial, defaultColours, false},
        {"INITT=(none)", with([](auto& p) { p.initT = ""; }), defaultColours, false},
        {"initw=/027E", with([](auto& p) { p.initW = "\x1b" "E"; }), defaultColours, false},
        {"AFTERF=/012/027E", with([](auto& p) { p.afterF = "\f\x1b" "E"; }), defaultColours, false},
        {"AfterP= a b   ", with([](auto& p) { p.afterP = " a b"; }), defaultColours, false},
        {"COLOR=150 151 157 143", initial, defaultColours, false},
        {"COLOR= 72 010 123 094", initial, {7, 2, 1, 0, 12, 3, 9, 4}, false},
        {"COLOR=15", initial, {15, 0, 0, 0, 0, 0, 0, 0}, false},
        {"COLOR=-91 991 1.5 .52", initial, {23, 1, 3, 1, 1, 5, 0, 2}, false},
        {"color=150 151 157 143", initial, defaultColours, true},
        {"", initial, defaultColours, false},
        {"      ", initial, defaultColours, false},
        {"; a comment", initial, defaultColours, false},
        {": a comment", initial, defaultColours, false},
        {"' a comment", initial, defaultColours, false},
        {"/* a comment", initial, defaultColours, false},
        {"   ;indented comment", initial, defaultColours, false},
        {"PRINTER=LPT2:", initial, defaultColours, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("record \"") + c.line + "\"");
        printerSettings = initial;
        colorScheme = ColorScheme{};
        readRecords({c.line});
        EXPECT_EQ(printerSettings.port, c.printer.port);
        EXPECT_EQ(printerSettings.initT, c.printer.initT);
        EXPECT_EQ(printerSettings.initW, c.printer.initW);
        EXPECT_EQ(printerSettings.afterF, c.printer.afterF);
        EXPECT_EQ(printerSettings.afterP, c.printer.afterP);
        EXPECT_EQ(colours(), c.colours);
        std::vector<std::string> rows = {"Using C:\\ZELO.INI..."};
        std::string stripped = STRIPR(STRIPL(c.line));
        if (c.invalid) rows.push_back("Invalid record type in ZELO.INI: " + stripped);
        // Comparing the whole screen also proves that comments, blank records and PTYPE pass
        // without a message.
        EXPECT_EQ(screenRows(), rows);
    }
}

TEST_F(IniTest, RecordsTakeEffectInFileOrderAndReadingGoesOnAfterAnInvalidOne) {
    readRecords({"PORT=LPT2:", "nonsense here", "COLOR=150 151 157 143", "PORT=LPT3:", "COLOR=07",
                 "; done"});
    EXPECT_EQ(printerSettings.port, "LPT3:");
    // The later COLOR=07 replaces all eight numbers, not just the first: its missing columns read
    // as 0, and nothing of the longer record before it remains.
    EXPECT_EQ(colours(), (ColourNumbers{7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(screenRows(),
              (std::vector<std::string>{"Using C:\\ZELO.INI...",
                                        "Invalid record type in ZELO.INI: nonsense here"}));
    FOPEN("C:\\ZELO.INI", 1, ChannelMode::Input);  // channel 1 is free again for the document
}

// A file written on this system ends its lines with LF alone: each line is still a record.
TEST_F(IniTest, LinesEndedByALineFeedAloneAreRecordsEach) {
    // Written directly because writeIni ends every line in CR LF. The unnamed stream closes at the
    // end of this statement, so the file is complete before READINI opens it.
    std::ofstream(dir / "ZELO.INI", std::ios::binary)
        << "PORT=print.out\nINITT=/027E\r\n; comment\nnonsense\nCOLOR=07\n";
    screen.pendingKeys.push_back("x");
    READINI();
    screen.pendingKeys.clear();
    EXPECT_EQ(printerSettings.port, "print.out");
    EXPECT_EQ(printerSettings.initT,
              "\x1b"
              "E");
    EXPECT_EQ(colours(), (ColourNumbers{7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(screenRows(),
              (std::vector<std::string>{"Using C:\\ZELO.INI...",
                                        "Invalid record type in ZELO.INI: nonsense"}));
}

// The root of drive C: comes first, then the current directory, then the executable's own.
TEST_F(IniTest, TheFirstFileFoundIsTheOnlyOneRead) {
    struct Case {
        const char* what;
        std::vector<fs::path> present;
        const char* using_;
        const char* port;
    };
    // clang-format off
    const Case cases[] = {
        {"root and current directory", {dir / "ZELO.INI", dir / "work" / "zelo.ini"},
         "Using C:\\ZELO.INI...", "ROOT"},
        {"current directory and beside the program", {dir / "work" / "ZELO.INI", dir / "bin" / "ZELO.INI"},
         "Using ZELO.INI...", "WORK"},
        {"beside the program only", {dir / "bin" / "Zelo.Ini"}, "Using C:\\BIN\\ZELO.INI...", "BIN"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& path : c.present) {
            // The port names the directory the file lies in, so the port read back tells which
            // file was used.
            std::string port = path.parent_path() == dir            ? "ROOT"
                               : path.parent_path() == dir / "work" ? "WORK"
                                                                    : "BIN";
            writeIni(path, {"PORT=" + port});
        }
        printerSettings = PrinterSettings{};
        CLRSCRN();
        READINI();
        EXPECT_EQ(printerSettings.port, c.port);
        EXPECT_EQ(screenRows(), (std::vector<std::string>{c.using_}));
        // A file left behind would be found first in the next case, where the places searched
        // earlier must be empty.
        for (const fs::path& path : c.present) fs::remove(path);
    }
}

// ZELO.INI is the entry of that name in any letter case: a longer name is another file.
TEST_F(IniTest, OnlyTheEntryNamedZeloIniIsRead) {
    for (const char* name : {"zelo.ini~", "ZELO.INI.orig", "ZELO.INIX", "zelo.in"})
        writeIni(dir / "work" / name, {"PORT=WRONG"});
    writeIni(dir / "bin" / "zelo.ini.bak", {"PORT=WRONG"});
    READINI();
    EXPECT_EQ(printerSettings.port, "LPT1:");
    EXPECT_TRUE(screenRows().empty());
}

// The executable's directory is where its ZELO.INI is looked for, whatever its name holds and
// whatever sibling shares its upper-cased DOS form.
TEST_F(IniTest, TheFileBesideTheProgramIsInTheProgramsOwnDirectory) {
    struct Case {
        const char* programDir;
        const char* decoy;
        const char* using_;
    };
    // clang-format off
    const Case cases[] = {
        {"mydir", "MyDir", "Using C:\\MYDIR\\ZELO.INI..."},
        {"back\\slash", "back/slash", "Using C:\\BACK\\SLASH\\ZELO.INI..."},
        {"q?dir", "Q?DIR", "Using C:\\Q?DIR\\ZELO.INI..."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programDir);
        fs::create_directories(dir / c.programDir);
        // For "back/slash" this makes two nested directories, whose DOS path is the same as that
        // of the single directory named "back\slash".
        fs::create_directories(dir / c.decoy);
        writeIni(dir / c.decoy / "ZELO.INI", {"PORT=DECOY"});
        writeIni(dir / c.programDir / "zelo.ini", {"PORT=MINE"});
        // Root and current directory hold no ZELO.INI here, so the search gets as far as the
        // program's directory.
        dosMapping.exePath = (dir / c.programDir / "zelo").string();
        printerSettings = PrinterSettings{};
        CLRSCRN();
        READINI();
        EXPECT_EQ(printerSettings.port, "MINE");
        EXPECT_EQ(screenRows(), (std::vector<std::string>{c.using_}));
    }
}

// A FIFO would hold the start-up for ever, a device give whatever it gives: an entry of that
// name that is no regular file is passed over as if it were not there.
TEST_F(IniTest, AnEntryThatIsNoRegularFileIsPassedOver) {
    fs::create_symlink("/dev/null", dir / "ZELO.INI");
    // Asserted, because without the FIFO the test would pass with nothing to pass over.
    ASSERT_EQ(mkfifo((dir / "work" / "zelo.ini").c_str(), 0600), 0);
    writeIni(dir / "bin" / "ZELO.INI", {"PORT=BIN"});
    READINI();
    EXPECT_EQ(printerSettings.port, "BIN");
    EXPECT_EQ(screenRows(), (std::vector<std::string>{"Using C:\\BIN\\ZELO.INI..."}));
}

TEST_F(IniTest, NoFileLeavesTheDefaultsAndWritesNothing) {
    fs::create_directories(dir / "work" / "ZELO.INI");  // a directory is no file
    READINI();
    EXPECT_EQ(printerSettings.port, "LPT1:");
    EXPECT_EQ(printerSettings.afterF, "\f");
    EXPECT_EQ(colours(), defaultColours);
    EXPECT_TRUE(screenRows().empty());
}

// /-I skips the whole step; without it the file overrides the command line's port and colours.
TEST_F(IniTest, StartupReadsTheFileUnlessToldNotTo) {
    writeIni(dir / "ZELO.INI", {"PORT=LPT3:", "COLOR=141 000 000 000"});
    quoteText = "\"";
    programName = "GAZEBO01";
    dosMapping.args = "/PLPT2:";
    LOADOPTS();
    EXPECT_EQ(printerSettings.port, "LPT3:");
    // 141 is foreground 14 on background 1, and the attribute is 1 * 16 + 14 = 0x1E.
    EXPECT_EQ(colorScheme.textAttr, 0x1E);
    EXPECT_EQ(screenRows(), (std::vector<std::string>{"Using C:\\ZELO.INI..."}));

    CLRSCRN();
    // The file is still in place, so only /-I can account for the command line's port and the
    // default colours, 15 on 0 or 0x0F.
    dosMapping.args = "/PLPT2: /-I";
    LOADOPTS();
    EXPECT_EQ(printerSettings.port, "LPT2:");
    EXPECT_EQ(colorScheme.textAttr, 0x0F);
    EXPECT_TRUE(screenRows().empty());
}

}  // namespace
}  // namespace zelo
