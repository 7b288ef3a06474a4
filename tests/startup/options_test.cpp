// The option words: SPLITWDS, the word rules of LOADOPTS over the option slot and the command
// tail, the colour sets, and the usage text with the end of the run it brings.
#include "startup/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../fixtures/bound_copy.h"
#include "../fixtures/golden.h"
#include "../fixtures/screen_rows.h"
#include "../fixtures/temp_drive.h"
#include "document/boundcopy.h"
#include "document/lines.h"
#include "format/slots.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "shared/viewstate.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;
using fixture::screenRows;

// A run that ends inside LOADOPTS dumps its screen to standard error on the way out, so a
// death test can match it.
void dumpScreenAtExit() {
    std::string dump = "SCREEN\n";
    for (const std::string& row : screenRows()) dump += row + "\n";
    ssize_t written = ::write(STDERR_FILENO, dump.data(), dump.size());
    (void)written;
}

std::string regexQuoted(const std::string& text) {
    std::string quoted;
    for (char c : text) {
        if (std::string(".[]{}()*+?^$|\\").find(c) != std::string::npos) quoted += '\\';
        quoted += c;
    }
    return quoted;
}

std::string screenPattern(const std::vector<std::string>& rows) {
    std::string pattern = "SCREEN\n";
    for (const std::string& row : rows) pattern += regexQuoted(row) + "\n";
    return pattern;
}

// The rows as read back (trailing blanks of a row do not show).
std::vector<std::string> shortUsage() { return fixture::goldenRows("usage_short.txt", "GAZEBO01"); }

std::vector<std::string> longUsage() { return fixture::goldenRows("usage_long.txt", "GAZEBO01"); }

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty drive C: and working directory, so no ZELO.INI is found anywhere.
        drive.enter();
        dosMapping.exePath = (dir / "zelo").string();
        if (lineIndex.entries == nullptr) allocateLineIndex();
        quoteText = "\"";
        programName = "GAZEBO01";
        SETROWS(25);
        SETCOLOR(7, 0);
        CLRSCRN();
        ::unsetenv("NO_COLOR");
        terminal.colours = 8;
    }
    void TearDown() override {
        ::unsetenv("NO_COLOR");
        terminal.colours = 8;
    }
    void load(const std::string& tail) {
        dosMapping.args = tail;
        LOADOPTS();
    }
    // The arguments one by one, as the shell hands them over (the tail is their join).
    void loadArguments(const std::vector<std::string>& arguments) {
        dosMapping.arguments = arguments;
        dosMapping.args.clear();
        for (const std::string& argument : arguments)
            dosMapping.args += (dosMapping.args.empty() ? "" : " ") + argument;
        LOADOPTS();
    }
    fixture::TempDrive drive{"options"};
    const fs::path dir = drive.root;
};

TEST(SplitWords, BlankRunsSeparateOnceAndSlotZeroTakesTheRest) {
    std::vector<Text> words(3, "old");
    SPLITWDS("  A   B  C D  ", " ", words);
    EXPECT_EQ(words, (std::vector<Text>{"C D", "A", "B"}));

    std::vector<Text> more(5, "old");
    SPLITWDS("\tA B\t", " ", more);
    EXPECT_EQ(more, (std::vector<Text>{"", "\tA", "B\t", "", ""}));

    SPLITWDS("   ", " ", more);
    EXPECT_EQ(more, (std::vector<Text>(5, "")));
}

// The binder refuses a word for the option slot unless the copy takes it as an option: each
// word, after the slot's five, is read by the copy and judged by the binder's check alike. (A
// list file, which the copy passes over, is refused too: it is no option.)
TEST_F(OptionsTest, TheBindersCheckOfSlotWordsReadsThemAsTheCopyDoes) {
    // clang-format off
    const char* const words[] = {
        "/MONO", "--MONO", "/-COLOR", "/COLOR", "/-I", "-I", "/DOS", "/-DOS", ".", "*", "**",
        "/P", "/PLPT2:", "-P5", "/25", "-25", "/2.5", "/0.4", "/12X", "/+3", "/&H10", "/&O7",
        "/\t7", "/0", "/-5", "/1E-999", "/", "-", "/.", "-.", "..", "/MONOX", "/X", "X.TXT",
        "HELPME", "/&HZ", "/E5", "/.5", "/-.5",
    };
    // clang-format on
    for (const char* word : words) {
        load(word);
        bool taken = startupOptions.fileSpec.empty();
        EXPECT_EQ(isOptionSlotWord(word), taken)
            << word << (taken ? " is an option to the copy" : " is a file name to the copy");
    }
}

struct WordCase {
    const char* tail;
    const char* monochrome;
    int16_t startLine;
    const char* fileSpec;
    const char* port;
    const char* dosAllowed;
    bool skipIni;
};

// The option slot of this system says "/-MONO /PLPT1: /DOS . ***" before every tail.
// clang-format off
const WordCase wordCases[] = {
    {"", "N", 1, "", "LPT1:", "Y", false},
    {"/mono", "Y", 1, "", "LPT1:", "Y", false},
    {"/-color", "Y", 1, "", "LPT1:", "Y", false},
    {"/MONO --MONO", "N", 1, "", "LPT1:", "Y", false},
    {"/MONO /COLOR", "N", 1, "", "LPT1:", "Y", false},
    {"/10 /20", "N", 20, "", "LPT1:", "Y", false},
    {"-25", "N", 25, "", "LPT1:", "Y", false},
    {"/2.5", "N", 2, "", "LPT1:", "Y", false},
    {"/3.5", "N", 4, "", "LPT1:", "Y", false},
    {"/12X", "N", 12, "", "LPT1:", "Y", false},
    {"/0.4", "N", 1, "", "LPT1:", "Y", false},
    {"/99999", "N", 32767, "", "LPT1:", "Y", false},
    {"/0", "N", 1, "/0", "LPT1:", "Y", false},
    {"/-5", "N", 1, "/-5", "LPT1:", "Y", false},
    {"/", "N", 1, "/", "LPT1:", "Y", false},
    {"helpme", "N", 1, "HELPME", "LPT1:", "Y", false},
    {"/plpt2:", "N", 1, "", "LPT2:", "Y", false},
    {"/P", "N", 1, "", "", "Y", false},
    {"/P5", "N", 1, "", "5", "Y", false},
    {"/-DOS", "N", 1, "", "LPT1:", "N", false},
    {"/-I /DOS /MONO", "N", 1, "", "LPT1:", "Y", true},
    {"  /MONO     x.txt  ", "Y", 1, "X.TXT", "LPT1:", "Y", false},
    {"a\tb", "N", 1, "A\tB", "LPT1:", "Y", false},
    {"@list x.txt", "N", 1, "X.TXT", "LPT1:", "Y", false},
    {"*** /7", "N", 7, "", "LPT1:", "Y", false},
};
// clang-format on

TEST_F(OptionsTest, WordRules) {
    for (const WordCase& c : wordCases) {
        SCOPED_TRACE(std::string("tail \"") + c.tail + "\"");
        load(c.tail);
        EXPECT_EQ(startupOptions.monochrome, c.monochrome);
        EXPECT_EQ(startupOptions.startLine, c.startLine);
        EXPECT_EQ(startupOptions.fileSpec, c.fileSpec);
        EXPECT_EQ(printerSettings.port, c.port);
        EXPECT_EQ(startupOptions.dosAllowed, c.dosAllowed);
        EXPECT_EQ(startupOptions.skipIni, c.skipIni);
        EXPECT_EQ(documentSource.basePos, -1) << "the slot's \".\" marks a built-in document";
    }
}

TEST_F(OptionsTest, EveryRunStartsFromTheDefaults) {
    load("/-I /-DOS /P /MONO");
    printerSettings.initT = "X";
    printerSettings.afterF = "";
    lineIndex.entries[0] = 12345;
    load("");
    EXPECT_FALSE(startupOptions.skipIni);
    EXPECT_EQ(startupOptions.dosAllowed, "Y");
    EXPECT_EQ(printerSettings.port, "LPT1:");
    EXPECT_EQ(printerSettings.initT, "");
    EXPECT_EQ(printerSettings.initW, "");
    EXPECT_EQ(printerSettings.afterF, "\f");
    EXPECT_EQ(printerSettings.afterP, "\f");
    EXPECT_EQ(lineIndex.entries[0], -1);
}

struct ColourCase {
    const char* tail;
    int16_t text, bar, mark, found;
};

TEST_F(OptionsTest, ColourSetsAndTheirAttributes) {
    // clang-format off
    const ColourCase cases[] = {
        {"", 0x0F, 0x1F, 0x7F, 0x3E},
        {"/MONO", 0x0F, 0x70, 0x70, 0x7F},
    };
    // clang-format on
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.tail);
        load(c.tail);
        EXPECT_EQ(colorScheme.textAttr, c.text);
        EXPECT_EQ(colorScheme.barAttr, c.bar);
        EXPECT_EQ(colorScheme.markAttr, c.mark);
        EXPECT_EQ(colorScheme.foundAttr, c.found);
    }
    load("/MONO");
    EXPECT_EQ(colorScheme.barFg, 0);
    EXPECT_EQ(colorScheme.barBg, 7);
    EXPECT_EQ(colorScheme.foundFg, 15);
}

// NO_COLOR, or a terminal without colours, starts with the monochrome set unless a word of the
// command line chose the colours; the option slot's own "/-MONO" is only the default.
TEST_F(OptionsTest, NoColourWishAndColourlessTerminalsStartMonochrome) {
    struct Case {
        const char* noColour;  // nullptr: not set
        int32_t colours;
        const char* tail;
        const char* monochrome;
    };
    // clang-format off
    const Case cases[] = {
        {"1", 8, "", "Y"},
        {"", 8, "", "N"},                   // set but empty: no wish
        {nullptr, 8, "", "N"},
        {"1", 8, "/color", "N"},
        {"1", 8, "--mono", "N"},            // reads /-MONO
        {"1", 8, "/MONO /COLOR", "N"},
        {"1", 8, "/COLOR /MONO", "Y"},
        {"1", 8, "/-I /DOS /COLOR", "Y"},   // the eighth word is never read
        {nullptr, 0, "", "Y"},              // terminfo gives no colours
        {nullptr, 2, "-mono", "Y"},
        {nullptr, 2, "/-MONO", "N"},
        {nullptr, 256, "", "N"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("NO_COLOR ") + (c.noColour ? c.noColour : "unset") + ", " +
                     std::to_string(c.colours) + " colours, tail \"" + c.tail + "\"");
        if (c.noColour != nullptr)
            ::setenv("NO_COLOR", c.noColour, 1);
        else
            ::unsetenv("NO_COLOR");
        terminal.colours = c.colours;
        load(c.tail);
        EXPECT_EQ(startupOptions.monochrome, c.monochrome);
        EXPECT_EQ(colorScheme.barAttr, std::string(c.monochrome) == "Y" ? 0x70 : 0x1F);
    }
}

// A COLOR= record in ZELO.INI sets its colours over the monochrome set NO_COLOR chose.
TEST_F(OptionsTest, ColourRecordOverridesTheNoColourWish) {
    fixture::writeFile((dir / "zelo.ini").string(), "COLOR=150 151 157 143\r\n");
    ::setenv("NO_COLOR", "1", 1);
    load("");
    EXPECT_EQ(colorScheme.barAttr, 0x1F);
    EXPECT_EQ(colorScheme.foundAttr, 0x3E);
    load("/-I");
    EXPECT_EQ(colorScheme.barAttr, 0x70);
}

TEST_F(OptionsTest, RulerStateIsReset) {
    viewState.rulerOn = 1;
    viewState.rulerBuiltFor = 7;
    load("");
    EXPECT_EQ(viewState.rulerOn, 0);
    EXPECT_EQ(viewState.rulerBuiltFor, 0);
    EXPECT_EQ(viewState.rulerPattern.size(), 89u);
}

TEST_F(OptionsTest, LongUsageWhenNoBuiltInDocumentIsMarked) {
    documentSource.basePos = 0;
    writeUsage();
    EXPECT_EQ(screenRows(), longUsage());
}

TEST_F(OptionsTest, ShortUsageForABuiltInDocument) {
    documentSource.basePos = -1;
    writeUsage();
    EXPECT_EQ(screenRows(), shortUsage());
}

struct ArgumentCase {
    std::vector<std::string> arguments;
    std::vector<std::string> files;        // made in the working directory first
    std::vector<std::string> directories;  // likewise
    const char* fileSpec;
    int16_t startLine;
    const char* monochrome;
    bool skipIni;
};

// The plain program (this test program carries no document) reads its arguments one by one.
// clang-format off
const ArgumentCase argumentCases[] = {
    {{"notes.txt"}, {"notes.txt"}, {}, "notes.txt", 1, "N", false},
    {{"Missing Notes.TXT"}, {}, {}, "Missing Notes.TXT", 1, "N", false},
    {{"/mono", "My Notes.txt"}, {"My Notes.txt"}, {}, "My Notes.txt", 1, "Y", false},
    {{"-25"}, {"-25"}, {}, "-25", 1, "N", false},
    {{"-25"}, {}, {}, "", 25, "N", false},
    {{"-25"}, {}, {"-25"}, "", 25, "N", false},   // a directory is no file to show
    {{"/-i", "/dos", "/mono", "/40", "notes.txt"}, {"notes.txt"}, {}, "notes.txt", 40, "Y", true},
    {{"-"}, {}, {}, "-", 1, "N", false},                    // standard input
    {{"/mono", "--", "-25"}, {}, {}, "-25", 1, "Y", false},  // after "--" a word names a file
    {{"--", "/mono"}, {}, {}, "/mono", 1, "N", false},
    {{"--", "--"}, {}, {}, "--", 1, "N", false},
};
// clang-format on

TEST_F(OptionsTest, ThePlainProgramTakesAFileByTheNameItWasGiven) {
    for (const ArgumentCase& c : argumentCases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        fs::path cwd = dir / ("case" + std::to_string(&c - argumentCases));
        fs::create_directories(cwd);
        fs::current_path(cwd);
        for (const std::string& name : c.files) fixture::writeFile((cwd / name).string(), "text\n");
        for (const std::string& name : c.directories) fs::create_directories(cwd / name);
        loadArguments(c.arguments);
        EXPECT_EQ(startupOptions.fileSpec, c.fileSpec);
        EXPECT_EQ(startupOptions.startLine, c.startLine);
        EXPECT_EQ(startupOptions.monochrome, c.monochrome);
        EXPECT_EQ(startupOptions.skipIni, c.skipIni);
    }
}

// A bound copy ignores a file name: an argument that names a file still reads as its words.
TEST_F(OptionsTest, ABoundCopyReadsItsArgumentsAsTheCommandTail) {
    fixture::writeFile((dir / "copy").string(), fixture::boundCopyOf({"bound"}).bytes());
    fixture::writeFile((dir / "-25").string(), "text\n");
    runningCopyFile = (dir / "copy").string();
    loadArguments({"-25", "notes.txt"});
    runningCopyFile = "/proc/self/exe";
    EXPECT_EQ(startupOptions.startLine, 25);
    EXPECT_EQ(startupOptions.fileSpec, "NOTES.TXT");
}

using OptionsDeathTest = OptionsTest;

TEST_F(OptionsDeathTest, HelpWordsShowTheUsageAndEndWithCodeZero) {
    for (const char* tail : {"/?", "-?", "/help", "help", "/MONO HELP"}) {
        SCOPED_TRACE(tail);
        EXPECT_EXIT(
            {
                std::atexit(dumpScreenAtExit);
                load(tail);
                std::_Exit(99);  // LOADOPTS came back
            },
            ::testing::ExitedWithCode(0), screenPattern(shortUsage()));
    }
}

TEST_F(OptionsDeathTest, SecondFileNameEndsWithCodeOne) {
    std::vector<std::string> rows = {"Unexpected parameter \"B.TXT\""};
    for (const std::string& row : shortUsage()) rows.push_back(row);
    EXPECT_EXIT(
        {
            std::atexit(dumpScreenAtExit);
            load("a.txt b.txt");
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(1), screenPattern(rows));
}

TEST_F(OptionsDeathTest, ThePlainProgramShowsASecondFileNameAsTyped) {
    fixture::writeFile((dir / "a.txt").string(), "a\n");
    EXPECT_EXIT(
        {
            std::atexit(dumpScreenAtExit);
            loadArguments({"a.txt", "My b.txt"});
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(1), "SCREEN\nUnexpected parameter \"My b.txt\"\n");
}

// No file has an empty name ('' or an unset variable): the plain program says so.
TEST_F(OptionsDeathTest, ThePlainProgramRefusesAnEmptyName) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{""}, std::vector<std::string>{"/mono", "--", ""}}) {
        EXPECT_EXIT(loadArguments(arguments), ::testing::ExitedWithCode(1),
                    "^zelo: cannot read '': No such file or directory\n$");
    }
}

// A word from outside shows its control bytes.
TEST_F(OptionsDeathTest, AnUnexpectedWordShowsItsControlBytes) {
    fixture::writeFile((dir / "a.txt").string(), "a\n");
    EXPECT_EXIT(
        {
            std::atexit(dumpScreenAtExit);
            loadArguments({"a.txt", "b\x1b]0;x\a"});
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(1), "SCREEN\nUnexpected parameter \"b\\\\x1B]0;x\\\\x07\"\n");
}

TEST_F(OptionsDeathTest, UnexpectedWordIsShownAfterItsHyphenTurnedToSlash) {
    EXPECT_EXIT(
        {
            std::atexit(dumpScreenAtExit);
            load("X.TXT -Y");
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(1), "SCREEN\nUnexpected parameter \"/Y\"\n");
}

}  // namespace
}  // namespace zelo
