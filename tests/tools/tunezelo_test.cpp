// tunezelo run as a program: the bytes of a bound copy (image with its slots rewritten, logo
// block, index, text), the text conversion, show, options, logo, and every error leaving
// nothing behind. Most cases bind a small MZ program; the last ones use the built zelo.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "../fixtures/bound_copy.h"

namespace {

using fixture::RunResult;
using fixture::TunezeloProgram;
using fixture::ZeloProgram;

// The four slots as an unbound program holds them. The first three have a six-character lead, a
// field and a two-character trail; the option slot has four characters on both sides. The fields
// are 8, 30, 14 and 25 characters wide, and a bind rewrites them in place, so no byte behind them
// moves. The title field reaches its 30 characters with the extra ">" at its end.
const std::string NameSlot = "<0>=<<GAZEBO01>>";
const std::string TitleSlot = "<1>=<<Text file viewer             >>>";
const std::string DateSlot = "<2>=<<01/01/19 01:13>>";
const std::string OptionSlot = ">>>>/-MONO /PLPT1: /DOS . ***<<<<";
// The target this build's programs are for, as the target table names it.
#if defined(__x86_64__)
const std::string HostTarget = "linux-x86_64";
#elif defined(__aarch64__)
const std::string HostTarget = "linux-aarch64";
#else
const std::string HostTarget = "linux-armhf";
#endif

// Every offset given to boundText and to the checks of the copies counts from this size: what a
// bind appends starts at byte 2048.
constexpr size_t ImageSize = 2048;
// The slots start 200 bytes apart and the longest takes 38 bytes (6 + 30 + 2), so none runs into
// the next. The last one ends at 700 + 33 = 733, which leaves room behind it for the test that
// plants a second name slot at 1500.
constexpr size_t NameAt = 100, TitleAt = 300, DateAt = 500, OptionAt = 700;

// Takes the arguments by value because the program path is put in front of them. The result
// carries the exit code and both output streams, so a test can check a message and the lack of one
// alike.
RunResult tunezelo(std::vector<std::string> args) {
    args.insert(args.begin(), TunezeloProgram);
    return fixture::runProgram(args);
}

// A snapshot of the names in the test directory. Taken before and after a run, two equal sets show
// that no temporary file stayed and nothing was removed, in whatever order the directory lists its
// entries. What lies inside a subdirectory does not show, and neither does a change of contents,
// so tests that care compare the bytes as well.
std::set<std::string> entrySet(const fixture::TempDir& dir) {
    std::vector<std::string> names = dir.entries();
    return std::set<std::string>(names.begin(), names.end());
}

// Fills a slot field with trailing blanks: padded("MY", 8) is "MY" and six blanks. The value must
// not be longer than the field, because the unsigned difference would wrap around to a huge count
// and the string constructor would throw.
std::string padded(const std::string& value, size_t field) {
    return value + std::string(field - value.size(), ' ');
}

// A program image of 2048 bytes by the DOS header rule with the four slots at known offsets.
std::string programImage() {
    // Each replacement is as long as what it covers, so the image keeps its 2048 bytes. That
    // matters because the copy's appended blocks are looked for right behind them.
    std::string image = fixture::mzImage(ImageSize);
    image.replace(NameAt, NameSlot.size(), NameSlot);
    image.replace(TitleAt, TitleSlot.size(), TitleSlot);
    image.replace(DateAt, DateSlot.size(), DateSlot);
    image.replace(OptionAt, OptionSlot.size(), OptionSlot);
    return image;
}

// The image with the fields of its slots replaced as a bind must leave them.
std::string imageWith(const std::string& name, const std::string& title, const std::string& date,
                      const std::string& options = "/-MONO /PLPT1: /DOS . ***") {
    // The 6 skips a lead such as "<0>=<<" and the 4 skips ">>>>", so the markers stay and the
    // field alone changes. For the name that is bytes 106 to 113. The default for the options is
    // the text already in the slot, for binds that leave it alone.
    std::string image = programImage();
    image.replace(NameAt + 6, 8, padded(name, 8));
    image.replace(TitleAt + 6, 30, padded(title, 30));
    image.replace(DateAt + 6, 14, padded(date, 14));
    image.replace(OptionAt + 4, 25, padded(options, 25));
    return image;
}

// Gives each test its own directory with an unbound program image in it, and the two steps most
// tests share: bind() makes dir/COPY, and boundText() reads back the document part of that same
// file. A test that writes its copy elsewhere has to read it itself.
class Tunezelo : public ::testing::Test {
protected:
    fixture::TempDir dir;
    // Declared after dir because its initial value asks dir for the path, and members are
    // initialised in the order of their declaration.
    std::string program = dir.file("prog");

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so an unbuilt program gives
        // this one message instead of a row of puzzling ones.
        ASSERT_TRUE(fixture::exists(TunezeloProgram))
            << "tunezelo is not built in " ZELO_BINARY_DIR;
        // An old document behind the image, which a bind must leave out.
        fixture::writeFile(program, programImage() + "an earlier bound document");
        ::setenv("TZ", "UTC", 1);
    }

    // Binds `text` (as the file doc.txt) into dir/COPY with the given extra arguments.
    RunResult bind(const std::string& text, std::vector<std::string> extra = {}) {
        // The file names matter: without other options the title slot takes "doc.txt" and the name
        // slot takes "COPY". The date is passed because it would otherwise come from the time of
        // the file just written and differ from run to run.
        fixture::writeFile(dir.file("doc.txt"), text);
        std::vector<std::string> args = {"bind",           dir.file("doc.txt"), "-o",
                                         dir.file("COPY"), "--program",         program,
                                         "--date",         "07/15/93 10:00"};
        // The extra arguments go last, behind the document and the output, so an option that takes
        // a value finds it right behind itself.
        args.insert(args.end(), extra.begin(), extra.end());
        return tunezelo(args);
    }

    // The text of the bound copy: everything behind its index block.
    std::string boundText() {
        // Walks over the blocks behind the image: six bytes of empty logo block, then the index,
        // with a ten-byte head and one four-byte entry more than there are lines. The line count
        // stands four bytes into the head. For two lines the text starts at 2054 + 10 + 4 * 3 =
        // 2076. A copy bound with a real logo has a longer first block, so this reader does not
        // fit it.
        std::string copy = fixture::readFile(dir.file("COPY"));
        size_t index = ImageSize + 6;
        int32_t lines = fixture::le16At(copy, index + 4);
        return copy.substr(index + 10 + 4 * static_cast<size_t>(lines + 1));
    }
};

// Compares a whole copy byte for byte, so a change anywhere in the layout shows here first. The
// document mixes CR LF, a bare LF, an empty line and a last line without an end.
TEST_F(Tunezelo, BoundCopyHoldsImageLogoIndexAndText) {
    fixture::writeFile(dir.file("doc.txt"), "one\r\ntwo\n\nfour");
    struct timeval times[2] = {{946729800, 0}, {946729800, 0}};  // 01/01/00 12:30 UTC
    ::utimes(dir.file("doc.txt").c_str(), times);
    // No name, title or date is given, so all three come from the files: the name is that of the
    // output without its extension and in capitals ("my.copy" gives MY), the title is the
    // document's file name, and the date is its modification time set above.
    RunResult run =
        tunezelo({"bind", dir.file("doc.txt"), "-o", dir.file("my.copy"), "--program", program});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::string copy = fixture::readFile(dir.file("my.copy"));
    std::string expected = imageWith("MY", "doc.txt", "01/01/00 12:30");
    expected += fixture::emptyLogoBlock();
    // The index head holds the size of the whole index block, the line count and the widest line.
    // With four lines there are five entries, so the size is 4 + 2 + 4 + 5 * 4 = 30; the widest
    // line is "four" with 4 columns.
    expected += fixture::le32(30) + fixture::le16(4) + fixture::le32(4);
    for (int32_t end : {-1, 4, 9, 11, 17}) expected += fixture::le32(end);
    expected += "one\r\ntwo\r\n\r\nfour\r\n\x1a";
    EXPECT_EQ(copy, expected);

    // A copy is a program to be run, so it needs its execute permission without a chmod by the
    // user. The listing checked after it shows that the bind left no working file beside the copy.
    struct stat st;
    ASSERT_EQ(::stat(dir.file("my.copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(entrySet(dir), (std::set<std::string>{"prog", "doc.txt", "my.copy"}));
}

// Explicit values win over those taken from the file names. The title keeps its leading blanks,
// the option words are stored in capitals, and blanks fill what is left of each field, so nothing
// of the old, longer value shows through.
TEST_F(Tunezelo, SlotValuesArePaddedAndTakenFromTheOptions) {
    RunResult run =
        bind("x\n", {"--name", "MANUAL", "--title", "  The manual", "--options", "/mono /-i"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string copy = fixture::readFile(dir.file("COPY"));
    EXPECT_EQ(copy.substr(0, ImageSize),
              imageWith("MANUAL", "  The manual", "07/15/93 10:00", "/MONO /-I"));
}

// A CR directly before an LF makes one line end with it; a CR or an LF standing otherwise is an
// end of its own. So "\r\r\n" gives two ends, and so does "\n\r". The text closes with one
// end-of-file byte (1A), which is not doubled when the document already brings one, and which even
// an empty document gets.
TEST_F(Tunezelo, EveryLineEndsInCarriageReturnLineFeed) {
    struct Case {
        const char* name;
        std::string document, text;
    };
    // clang-format off
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", "a\r\nb\r\n\x1a"},
        {"LF", "a\nb\n", "a\r\nb\r\n\x1a"},
        {"lone CR", "a\rb\r", "a\r\nb\r\n\x1a"},
        {"last line without an end", "a\nb", "a\r\nb\r\n\x1a"},
        {"lone CR before CR LF", "a\r\r\nb", "a\r\n\r\nb\r\n\x1a"},
        {"LF CR is two ends", "a\n\rb", "a\r\n\r\nb\r\n\x1a"},
        {"empty document", "", "\x1a"},
        {"one empty line", "\n", "\r\n\x1a"},
        {"closing end-of-file mark", "a\r\n\x1a", "a\r\n\x1a"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The same COPY is written over on each pass, so this loop also covers binding onto an
        // existing copy.
        RunResult run = bind(c.document);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(boundText(), c.text) << c.name;
    }
}

// A tab fills up to the next multiple of eight columns and takes at least one. Behind "a" that is
// 7 blanks and behind "1234567" one, while "12345678" already ends on a stop and so gets a full 8.
TEST_F(Tunezelo, TabsExpandToEveryEighthColumnUnlessKept) {
    struct Case {
        std::string document, text;
        bool keep;
    };
    // clang-format off
    const Case cases[] = {
        {"a\tb\n", "a       b\r\n\x1a", false},
        {"1234567\tx\n", "1234567 x\r\n\x1a", false},
        {"12345678\tx\n", "12345678        x\r\n\x1a", false},
        {"\t\tz\n", std::string(16, ' ') + "z\r\n\x1a", false},
        {"a\tb\n", "a\tb\r\n\x1a", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        RunResult run = c.keep ? bind(c.document, {"--keep-tabs"}) : bind(c.document);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(boundText(), c.text) << c.document;
    }
    // The widest line counts the expanded columns.
    ASSERT_EQ(bind("\tab\nx\n").exitCode, 0);
    // The widest line stands six bytes into the index, behind the four-byte size and the two-byte
    // line count, and the index itself starts six bytes behind the image. The tab counts 8 columns
    // and "ab" two more, which makes 10.
    EXPECT_EQ(fixture::le32At(fixture::readFile(dir.file("COPY")), ImageSize + 6 + 6), 10);
}

// Without --encoding, a document is read as UTF-8, and the whole of it as Windows-1252 once a byte
// breaks that. The same byte can therefore end differently: 80 is the euro sign in Windows-1252
// and becomes "EUR", but as latin1 it is the control character U+0080 and becomes "?".
TEST_F(Tunezelo, TextIsConvertedToCp437) {
    struct Case {
        const char* name;
        std::string document;
        std::vector<std::string> options;
        std::string text;
        std::string message;  // a part of stderr; empty: stderr is empty
    };
    // clang-format off
    const Case cases[] = {
        {"UTF-8", "caf\xc3\xa9 \xe2\x94\x80 \xc2\xbd\n", {}, "caf\x82 \xc4 \xab\r\n\x1a", ""},
        // The glyphs of the low codes (smiley, arrows) are the codes; those of tab, line feed,
        // carriage return and end of file would break the text, so the note (on the glyph of
        // CR) stays "?" and the right arrow (on the glyph of end of file) takes the triangle.
        {"low glyphs", "\xe2\x98\xba \xe2\x86\x90\xe2\x86\x91 \xe2\x99\xaa\xe2\x86\x92\n", {},
         "\x01 \x1b\x18 ?\x10\r\n\x1a", "1 character not in CP437"},
        {"UTF-8 mark dropped", "\xef\xbb\xbfok\n", {}, "ok\r\n\x1a", ""},
        {"letter and combining accent composed", "e\xcc\x81 A\xcc\x8a\n", {}, "\x82 \x8f\r\n\x1a", ""},
        {"latin1", "caf\xe9 \xbe \x80\n", {"--encoding", "latin1"}, "caf\x82 3/4 ?\r\n\x1a", "U+0080, once"},
        {"not UTF-8 is Windows-1252", "caf\xe9 \x93q\x94 \x80\n", {}, "caf\x82 \"q\" EUR\r\n\x1a",
         "is not valid UTF-8 (byte 4), so it was read as Windows-1252"},
        {"Windows-1252 asked for", "\x96\x85\n", {"--encoding", "windows-1252"}, "-...\r\n\x1a", ""},
        {"forced CP437", "\xc3\xa9\xff\n", {"--encoding", "cp437"}, "\xc3\xa9\xff\r\n\x1a", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        // None of these cases may fail the bind. A character that cannot be converted costs a "?"
        // and a message, and the exit code stays 0.
        RunResult run = bind(c.document, c.options);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(boundText(), c.text) << c.name;
        // An empty message is a check of its own: stderr must then be empty as a whole. Otherwise
        // a fragment is enough, since the text around it holds the path of the test directory.
        if (c.message.empty())
            EXPECT_EQ(run.err, "") << c.name;
        else
            EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    }
}

// A replacement that still reads as the original is made without a word, unlike the "?" for a
// character with no likeness. A replacement may be longer than one character, as in "(TM)", or
// empty, as for the zero-width ones.
TEST_F(Tunezelo, CharactersCp437LacksBecomeLookAlikes) {
    struct Case {
        const char* name;
        // Some documents are written as several literals side by side because a \x escape swallows
        // all the hex digits behind it. The euro sign before a 5 would otherwise end in \xac5,
        // which is no byte.
        std::string document, text;
    };
    // clang-format off
    const Case cases[] = {
        {"hyphens, dashes and minus", "\xe2\x80\x90\xe2\x80\x91\xe2\x80\x92\xe2\x80\x93\xe2\x80\x94\xe2\x80\x95\xe2\x88\x92",
         "-------"},
        {"curly quotes", "\xe2\x80\x98q\xe2\x80\x99 \xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\x9aq\xe2\x80\x9e", "'q' \"q\" ,q\""},
        {"ellipsis and signs", "\xe2\x80\xa6 \xc2\xa9 \xc2\xae \xe2\x84\xa2 \xe2\x82\xac" "5", "... (c) (R) (TM) EUR5"},
        {"bullets", "\xe2\x80\xa2 \xe2\x97\x8f \xe2\x97\xa6 \xe2\x80\xa3 \xe2\x96\xaa \xe2\x88\x99", "\x07 \x07 o \x10 \xfe \xf9"},
        {"arrows", "\xe2\x86\x92 \xe2\x87\x92 \xe2\x86\x90 \xe2\x87\x90 \xe2\x86\x91 \xe2\x86\x94 \xe2\x96\xb6",
         "\x10 \x10 \x1b \x1b \x18 \x1d \x10"},
        {"accented letters by their base letter", "\xc3\xa3\xc3\xb5\xc5\xa0\xc5\xbe\xc5\x99\xc3\xbd\xc4\x9b\xe1\xba\xbd",
         "aoSzryee"},
        {"an accent too many for CP437's letter", "\xc7\x96", "\x81"},
        {"letters with a stroke and ligatures", "\xc5\x82\xc3\x98\xc5\x93\xc4\x91", "lOoed"},
        {"compatibility forms", "\xef\xac\x81 \xc2\xbe \xef\xbd\x86 \xe2\x84\x8c \xe2\x91\xa0", "fi 3/4 f H 1"},
        {"spaces", "a\xc2\xa0" "b\xe2\x80\x82" "c\xe2\x80\x89" "d\xe3\x80\x80" "e\xe2\x80\xaf" "f", "a b c d e f"},
        {"zero-width and invisible characters", "a\xe2\x80\x8b" "b\xc2\xad" "c\xe2\x81\xa0" "d\xef\xbb\xbf" "e\xe2\x80\x8d" "f\xef\xb8\x8f",
         "abcdef"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The newline is added here and not in the table, so each row shows just the characters it
        // is about. The expected text gets the matching CR LF and end-of-file byte below.
        RunResult run = bind(c.document + "\n");
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(boundText(), c.text + "\r\n\x1a") << c.name;
        EXPECT_EQ(run.err, "") << c.name;
    }
    // Widths count what is bound: "..." takes three columns.
    ASSERT_EQ(bind("\xe2\x80\xa6\n").exitCode, 0);
    // One character of the document became three in the copy, and the viewer lays out the copy, so
    // the index has to count the three.
    EXPECT_EQ(fixture::le32At(fixture::readFile(dir.file("COPY")), ImageSize + 6 + 6), 3);
}

TEST_F(Tunezelo, WarningNamesEachUnmappedCharacterWithItsCountAndLines) {
    // Lines end as the copy ends them (CR LF, lone CR, LF), and the numbers are the copy's.
    const std::string snowman = "\xe2\x98\x83";
    RunResult run = bind("a\r\n" + snowman + "\rb \xe4\xb8\xad\n" + snowman + snowman + "\n\n" +
                         snowman + "\n" + snowman + "\n\xc2\x80");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(boundText(), "a\r\n?\r\nb ?\r\n??\r\n\r\n?\r\n?\r\n?\r\n\x1a");
    std::string doc = dir.file("doc.txt");
    // The whole text is compared, so the differences between the three lines count: the snowman
    // has its glyph and its name, the Chinese character has a glyph without a name, and the
    // control character has neither, as its raw byte must not reach the terminal.
    EXPECT_EQ(run.err, "tunezelo: warning: " + doc +
                           ": 7 characters not in CP437 became \"?\":\n"
                           "tunezelo: warning:   U+2603 \xe2\x98\x83 SNOWMAN, 5 times, on lines 2, "
                           "4, 6 and 1 more\n"
                           "tunezelo: warning:   U+4E2D \xe4\xb8\xad, once, on line 3\n"
                           "tunezelo: warning:   U+0080, once, on line 8\n");

    // Slot values pass through the same conversion as the document. Their warning names the option
    // in place of the file, and gives no line number, as a title has no lines.
    run = bind("x\n", {"--title", "Snow " + snowman});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "tunezelo: warning: --title: 1 character not in CP437 became \"?\":\n"
              "tunezelo: warning:   U+2603 \xe2\x98\x83 SNOWMAN, once\n");
    EXPECT_NE(tunezelo({"show", dir.file("COPY")}).out.find("title: Snow ?\n"), std::string::npos);

    // Names come from the table, Hangul syllables by their rule.
    run = bind("\xea\xb0\x85 \xd7\xa3\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Hangul names are put together from the position of the code. AC05 lies 5 behind the first
    // syllable, AC00, which gives the first consonant G, the first vowel A and the fifth final
    // consonant NJ, hence GANJ.
    EXPECT_NE(run.err.find("U+AC05 \xea\xb0\x85 HANGUL SYLLABLE GANJ, once"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("U+05E3 \xd7\xa3 HEBREW LETTER FINAL PE, once"), std::string::npos)
        << run.err;
}

// Printer-style overstrike writes a character, steps back and writes again: the same character for
// bold, an underscore before or after it for underline. The copy gets each character once.
// Terminal escape sequences go as a whole, including links, whose address lies inside the
// sequence.
TEST_F(Tunezelo, OverstrikeAndEscapeSequencesBindAsThePlainText) {
    struct Case {
        const char* name;
        std::string document, text;
        std::vector<std::string> options;
    };
    // clang-format off
    const Case cases[] = {
        {"bold", "N\bNA\bAM\bME\bE", "NAME", {}},
        {"underlined", "_\bf_\bo_\bo", "foo", {}},
        {"underline drawn after", "f\b_o\b_", "fo", {}},
        {"bold and underlined", "_\bX\bX", "X", {}},
        {"overstrike of a character beyond ASCII", "\xc3\xa9\b\xc3\xa9", "\x82", {}},
        {"colours of a listing", "\x1b[01;34mdir\x1b[0m \x1b[Kx", "dir x", {}},
        {"link and character set", "\x1b]8;;file:///x\x1b\\name\x1b]8;;\a\x1b(B\x1b[m", "name", {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        RunResult run = bind(c.document + "\n", c.options);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(boundText(), c.text + "\r\n\x1a") << c.name;
        // Text that was dropped is reported even though the bind succeeded, so a user who wanted
        // the bytes kept learns of it. It is a note and not a warning.
        EXPECT_NE(run.err.find("tunezelo: note: "), std::string::npos) << c.name;
    }
    // A backspace or an escape that makes no overstrike or sequence is text, and no note; in
    // CP437 every byte is its glyph, sequences and overstrike included.
    const std::string untouched[] = {"\bx", "x\b", "x\b\b", "\x1bx", "\x1b[12"};
    for (const std::string& text : untouched) {
        RunResult run = bind(text + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(boundText(), text + "\r\n\x1a");
        EXPECT_EQ(run.err, "") << text;
    }
    // With the encoding forced to CP437 the document is taken as screen codes, where 08 and 1B
    // have glyphs too. Removing them as control bytes would lose characters the document means to
    // show.
    for (const char* text : {"\x1b[31m\xc4\x1b[0m", "N\bNA\bA", "\x1b]0;t\a_\bu"}) {
        RunResult run = bind(std::string(text) + "\n", {"--encoding", "cp437"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(boundText(), std::string(text) + "\r\n\x1a");
        EXPECT_EQ(run.err, "") << text;
    }
    RunResult run = bind("N\bNA\bA\nplain\n_\bu\n\x1b[1mx\x1b[0m\x1b[K\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string doc = dir.file("doc.txt");
    EXPECT_EQ(run.err,
              "tunezelo: note: " + doc +
                  ": backspace overstrike (bold or underlined text) on 2 lines bound as the "
                  "plain text\n"
                  "tunezelo: note: " +
                  doc + ": 3 terminal escape sequences (colours and the like) dropped\n");
}

TEST_F(Tunezelo, LinesWiderThanTheViewerShowsAreWarnedOf) {
    std::string doc = dir.file("doc.txt");
    // The test stands on both sides of the limit: 32766 columns pass in silence and one more
    // brings the warning. The line is bound in full either way, so the exit code stays 0.
    RunResult run = bind("short\n" + std::string(32766, 'x') + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "32766 columns are shown whole";

    run = bind("short\n" + std::string(32767, 'x') + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "tunezelo: warning: " + doc +
                  ": line 2 has 32767 columns, wider than the viewer can reach (32766 columns)\n");

    // Tabs count as the columns they expand to.
    std::string tabs(4096, '\t');
    run = bind(tabs + "\n" + tabs + "\nx\n" + tabs + "x\n" + tabs + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(
        run.err,
        "tunezelo: warning: " + doc +
            ": 4 lines are wider than the viewer can reach (32766 columns): lines 1, 2, 4 and 1 "
            "more; the widest has 32769 columns\n");
}

// The accented title is stored in CP437 and comes back as UTF-8. The widest line is 8 columns of
// tab and 9 of text. The text takes 7 bytes for "first" with its end, 19 for the expanded second
// line and one for the end-of-file byte, 27 in all. The target is unknown because the small MZ
// image belongs to none that the binder knows.
TEST_F(Tunezelo, ShowPrintsSlotsAndFigures) {
    ASSERT_EQ(bind("first\n\twide line\n", {"--title", "Caf\xc3\xa9 notes"}).exitCode, 0);
    RunResult run = tunezelo({"show", dir.file("COPY")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "name: COPY\n"
              "title: Café notes\n"
              "date: 07/15/93 10:00\n"
              "options: /-MONO /PLPT1: /DOS . ***\n"
              "target: unknown\n"
              "lines: 2\n"
              "widest: 17\n"
              "text bytes: 27\n"
              "logo glyphs: 0\n"
              "note: a bound copy must not be stripped or otherwise rewritten (strip, objcopy and "
              "the like): "
              "that drops the document appended to it\n");

    // SetUp left words behind the image that form no valid blocks, which show would report as
    // damage. The image is written again without them to get a program that simply has no
    // document.
    fixture::writeFile(program, programImage());
    run = tunezelo({"show", program});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("name: GAZEBO01\ntitle: Text file viewer             >\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("lines: none\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("note:"), std::string::npos)
        << "a program without a document has nothing to lose";
}

TEST_F(Tunezelo, ShowSaysWhenACopyLostItsDocumentToARewrite) {
    // A copy cut back to its program image, as a tool that rewrites the file leaves it.
    ASSERT_EQ(bind("a\nb\n").exitCode, 0);
    // What is left still has the name, title and date a bind wrote, but nothing behind the image.
    // Those slots are all that tells this file from a program that was never bound.
    fixture::writeFile(dir.file("cut"), fixture::readFile(dir.file("COPY")).substr(0, ImageSize));
    RunResult run = tunezelo({"show", dir.file("cut")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(
        run.err,
        "tunezelo: " + dir.file("cut") +
            " was bound, but its document is gone: the copy was stripped or otherwise rewritten, "
            "which drops what is appended to the program; bind the document again\n");

    // An unbound program whose options alone were rewritten still has nothing to lose.
    fixture::writeFile(program, programImage());
    // The options can be changed without a bind, so a rewritten option field must not count as a
    // sign of a lost document.
    ASSERT_EQ(tunezelo({"options", program, "/MONO"}).exitCode, 0);
    EXPECT_EQ(tunezelo({"show", program}).exitCode, 0);
}

// The same loss brought about by the real tool on a real executable: strip rewrites the file from
// its own structure and leaves out bytes that structure does not mention, which includes
// everything a bind appends. The slots lie inside the program and survive.
TEST_F(Tunezelo, ShowOnAStrippedCopyOfZeloSaysItsDocumentIsGone) {
    ASSERT_TRUE(fixture::exists(ZeloProgram)) << "zelo is not built in " ZELO_BINARY_DIR;
    fixture::writeFile(dir.file("doc.txt"), "hello\n");
    ASSERT_EQ(tunezelo({"bind", dir.file("doc.txt"), "-o", dir.file("copy")}).exitCode, 0);
    ASSERT_EQ(fixture::runProgram({"/usr/bin/strip", dir.file("copy")}).exitCode, 0);
    RunResult run = tunezelo({"show", dir.file("copy")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("its document is gone: the copy was stripped"), std::string::npos)
        << run.err;
    // The message must be all there is: one newline means that no second complaint, say about a
    // missing index, follows the one that explains the cause.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST_F(Tunezelo, OptionsRewriteOnlyTheOptionField) {
    ASSERT_EQ(bind("a\nb\n").exitCode, 0);
    std::string before = fixture::readFile(dir.file("COPY"));
    ::chmod(dir.file("COPY").c_str(), 0750);
    // The words arrive as separate arguments and are stored joined by one blank and in capitals.
    // The hyphen stays as typed; the copy reads it like a slash when it starts.
    RunResult run = tunezelo({"options", dir.file("COPY"), "-mono", "/20"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string after = fixture::readFile(dir.file("COPY"));
    std::string expected = before;
    // The old bytes with one field changed are the full expectation, so the logo block, the index
    // and the text are checked along with the image.
    expected.replace(OptionAt + 4, 25, padded("-MONO /20", 25));
    EXPECT_EQ(after, expected);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("COPY").c_str(), &st), 0);
    // The mode set before differs from the 0755 a bind gives. A file put in the copy's place with
    // default permissions would show here.
    EXPECT_EQ(st.st_mode & 0777, 0750u) << "the copy keeps its permissions";

    fixture::writeFile(program, programImage());
    // An unbound program is accepted too, and one argument may hold several words.
    ASSERT_EQ(tunezelo({"options", program, "/-MONO ."}).exitCode, 0);
    std::string image = programImage();
    image.replace(OptionAt + 4, 25, padded("/-MONO .", 25));
    EXPECT_EQ(fixture::readFile(program), image);
}

// Each glyph takes eight columns and sixteen rows of the picture. The widest row here has 17
// columns, so a third glyph is needed for a single pixel. Rows that are short or empty count as
// blank to the right.
TEST_F(Tunezelo, LogoDrawsGlyphsFromAPicture) {
    std::string picture;
    for (int row = 0; row < 16; ++row) {
        std::string line = row == 0    ? "#......."
                                         "#......#"
                           : row == 15 ? "........"
                                         "........"
                                         "#"
                                       : "";
        picture += line + "\n";
    }
    fixture::writeFile(dir.file("owl.txt"), picture);
    RunResult run = tunezelo({"logo", dir.file("owl.txt"), "-o", dir.file("owl.add")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string block = fixture::readFile(dir.file("owl.add"));
    std::string glyph221(16, '\0'), glyph222(16, '\0'), glyph224(16, '\0');
    // A glyph is sixteen bytes, one for each row, with the leftmost pixel in the highest bit. The
    // first row of the second glyph has its first and last pixels set, which is 80 + 01 = 81 in
    // hex.
    glyph221[0] = '\x80';
    glyph222[0] = '\x81';
    glyph224[15] = '\x80';
    // Without --codes the glyphs go to the character codes 221, 222 and 224, skipping 223. The
    // block ends in the text that shows them, DD DE E0 in hex, between two blanks.
    EXPECT_EQ(block, fixture::logoBlock({{221, glyph221}, {222, glyph222}, {224, glyph224}},
                                        " \xdd\xde\xe0 "));

    ASSERT_EQ(tunezelo({"logo", dir.file("owl.txt"), "-o", dir.file("two.add"), "--codes", "1,2,3"})
                  .exitCode,
              0);
    // Both pictures give three glyphs and so blocks of equal size, which lets the position of the
    // last five bytes be taken from the first block.
    EXPECT_EQ(fixture::readFile(dir.file("two.add")).substr(block.size() - 5), " \x01\x02\x03 ");

    ASSERT_EQ(bind("x\n", {"--logo", dir.file("owl.add")}).exitCode, 0);
    std::string copy = fixture::readFile(dir.file("COPY"));
    // The logo file goes into the copy unchanged, right behind the image, in the place that the
    // empty block takes otherwise.
    EXPECT_EQ(copy.substr(ImageSize, block.size()), block);
    EXPECT_NE(tunezelo({"show", dir.file("COPY")}).out.find("logo glyphs: 3\n"), std::string::npos);
}

// The document holds text shaped exactly like two slots. A search through the whole file would
// find each of them twice, or change the quoted one; slots count only inside the program image,
// before the appended blocks.
TEST_F(Tunezelo, DocumentQuotingTheSlotsDoesNotMisleadIt) {
    std::string quoted = NameSlot + "\n" + OptionSlot + "\n";
    ASSERT_EQ(bind(quoted).exitCode, 0);
    RunResult run = tunezelo({"options", dir.file("COPY"), "/MONO"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string copy = fixture::readFile(dir.file("COPY"));
    EXPECT_EQ(copy.substr(OptionAt + 4, 25), padded("/MONO", 25));
    EXPECT_EQ(boundText(), NameSlot + "\r\n" + OptionSlot + "\r\n\x1a")
        << "the document is left as it was";
    run = tunezelo({"show", dir.file("COPY")});
    EXPECT_NE(run.out.find("name: COPY\n"), std::string::npos) << run.out << run.err;
}

// ---- Where the document and the program come from ---------------------------------------------

// Runs a shell command line; the paths of these tests hold no quotes.
RunResult shell(const std::string& line) { return fixture::runProgram({"/bin/sh", "-c", line}); }

TEST_F(Tunezelo, DocumentComesFromAPipeStandardInputOrAFifo) {
    // The "-" stands for standard input as the document. The program path, the output and the date
    // are fixed here, so that the lines below differ just in where the text comes from. The single
    // quotes keep the blank in the date from splitting it.
    std::string bindTo = "'" + TunezeloProgram + "' bind - -o '" + dir.file("COPY") +
                         "' --program '" + program + "' --date '07/15/93 10:00'";
    fixture::writeFile(dir.file("in.txt"), "piped\tline\n");
    RunResult run = shell("cat '" + dir.file("in.txt") + "' | " + bindTo);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(boundText(), "piped   line\r\n\x1a");
    EXPECT_NE(tunezelo({"show", dir.file("COPY")}).out.find("title: standard input\n"),
              std::string::npos);

    // Standard input redirected from a file, and an empty one.
    ASSERT_EQ(shell(bindTo + " < '" + dir.file("in.txt") + "'").exitCode, 0);
    EXPECT_EQ(boundText(), "piped   line\r\n\x1a");
    ASSERT_EQ(shell(bindTo + " < /dev/null").exitCode, 0);
    // Empty input is a document without lines and not an error: the text is the end-of-file byte
    // alone.
    EXPECT_EQ(boundText(), "\x1a");

    // Errors stay one line, and nothing is written.
    ::unlink(dir.file("COPY").c_str());
    // The shell's printf turns the octal 351 into the byte E9, the fourth of the input. The
    // encoding is forced, so the fall back to Windows-1252 is ruled out and the byte ends the
    // bind. COPY was removed before, so finding it afterwards would mean that this run wrote it.
    run = shell("printf 'caf\\351\\n' | " + bindTo + " --encoding utf-8");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "tunezelo: standard input is not valid UTF-8 (byte 4)\n");
    EXPECT_FALSE(fixture::exists(dir.file("COPY")));

    // A byte that is no UTF-8 far into the document makes all of it Windows-1252, whether it
    // comes from a pipe (read once) or from a file (read again).
    std::string late, expected;
    // The lines come to about 459,000 bytes, far more than a pipe holds at once, so the bad byte
    // turns up after much of the text has been read as UTF-8. The count stays under the 16000
    // lines a copy may have.
    for (int k = 0; k < 10000; ++k) {
        std::string line = "line " + std::to_string(k) + ", long enough to fill several blocks";
        late += line + "\n";
        expected += line + "\r\n";
    }
    late += "caf\xe9 \x93q\x94\n";
    expected += "caf\x82 \"q\"\r\n";
    fixture::writeFile(dir.file("late.txt"), late);
    for (const std::string& line : {"cat '" + dir.file("late.txt") + "' | " + bindTo,
                                    bindTo + " < '" + dir.file("late.txt") + "'"}) {
        run = shell(line);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(boundText(), expected + "\x1a") << line;
        // The search counts from zero and the message from one, hence the + 1. It is the position
        // in the document as given, with its bare line feeds, and not in the converted text.
        EXPECT_NE(run.err.find("(byte " + std::to_string(late.find('\xe9') + 1) + ")"),
                  std::string::npos)
            << run.err;
    }

    // An endless pipe is refused at its 16001st line: its writer finds the pipe closed long
    // before it has written 50 MB (head's exit status is then that of SIGPIPE).
    run = fixture::runProgram(
        {"/bin/bash", "-c", "yes | head -c 50000000 | " + bindTo + "; echo \"${PIPESTATUS[*]}\""});
    // The three numbers are the exit codes of yes, head and tunezelo. 141 is 128 + 13, a death by
    // SIGPIPE, and shows that the reader went away early. The line is run by bash because a plain
    // sh need not have PIPESTATUS.
    EXPECT_EQ(run.out, "141 141 1\n") << run.err;
    EXPECT_EQ(run.err,
              "tunezelo: standard input has more than 16000 lines; a copy holds at most 16000\n");

    // A FIFO is read until its writer closes it.
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing waits until someone opens it for reading. That has to happen in a
    // thread of its own, or the test would stand still before it could start tunezelo.
    std::thread writer([&] {
        int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        const std::string text = "through a fifo\n";
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    });
    run = tunezelo(
        {"bind", fifo, "-o", dir.file("COPY"), "--program", program, "--date", "07/15/93 10:00"});
    // Should the bind have failed before opening the FIFO, this open lets the writer go on.
    int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // The writer is waited for while the extra reader is still open. Were that one closed first
    // after a failed bind, the write would find no reader and its SIGPIPE would end the whole test
    // program.
    writer.join();
    ::close(unblock);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(boundText(), "through a fifo\r\n\x1a");
}

TEST_F(Tunezelo, AnyLinuxPathIsTaken) {
    // A backslash and a question mark mean nothing special to the binder.
    std::string odd = dir.file("back\\slash?");
    // The directory name has a backslash and a question mark in it, and the document and the copy
    // have a backslash each, so all three kinds of path are tried: reading, writing and looking
    // for the program.
    ASSERT_EQ(::mkdir(odd.c_str(), 0700), 0);
    fixture::writeFile(odd + "/prog", programImage());
    fixture::writeFile(odd + "/doc\\1.txt", "odd\n");
    RunResult run =
        tunezelo({"bind", odd + "/doc\\1.txt", "-o", odd + "/co\\py", "--program", odd + "/prog"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = tunezelo({"show", odd + "/co\\py"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The closing "d" is the start of the date line. It pins the end of the title, so that the
    // title is "doc\1.txt" and nothing more.
    EXPECT_NE(run.out.find("title: doc\\1.txt\nd"), std::string::npos) << run.out;
    EXPECT_EQ(tunezelo({"options", odd + "/co\\py", "/MONO"}).exitCode, 0);
}

TEST_F(Tunezelo, WithoutProgramItTakesTheZeloBesideIt) {
    // A tunezelo alone in its directory, with no zelo installed where it looks next.
    std::string alone = dir.file("alone");
    ASSERT_EQ(::mkdir(alone.c_str(), 0700), 0);
    // The program is copied, not linked, because it looks for zelo in the directory it runs from.
    // In the build directory it would find the built one.
    fixture::writeFile(alone + "/tunezelo", fixture::readFile(TunezeloProgram));
    ::chmod((alone + "/tunezelo").c_str(), 0755);
    fixture::writeFile(dir.file("doc.txt"), "x\n");
    std::vector<std::string> bindArgs = {alone + "/tunezelo", "bind", dir.file("doc.txt"), "-o",
                                         dir.file("COPY")};
    RunResult run = fixture::runProgram(bindArgs);
    if (run.exitCode != 0) {  // on a machine where zelo is installed, that one is bound
        EXPECT_EQ(run.exitCode, 1);
        // Searching backwards from position 0 can match at the start alone, so a result of 0 means
        // that the message begins with this text. The check stops at the slash of the second path,
        // since where an installed zelo would stand depends on the build.
        EXPECT_EQ(run.err.rfind("tunezelo: cannot find the " + HostTarget +
                                    " zelo program (not at " + alone + "/zelo nor at /",
                                0),
                  0u)
            << run.err;
        EXPECT_NE(run.err.find("; name it with --program (see tunezelo targets)\n"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fixture::exists(dir.file("COPY")));
    }
    fixture::writeFile(alone + "/zelo", programImage());
    run = fixture::runProgram(bindArgs);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The bytes before the first slot are compared because a bind leaves them alone. They tell the
    // small image placed here from any installed zelo.
    EXPECT_EQ(fixture::readFile(dir.file("COPY")).substr(0, NameAt),
              programImage().substr(0, NameAt));
}

// ---- Where a copy is written ------------------------------------------------------------------

// The kind of the entry `path` names itself (a link is a link): S_IFREG, S_IFLNK and so on.
mode_t kindOf(const std::string& path) {
    struct stat st;
    // Does not follow a link, so a link that was replaced by a file is noticed even when both
    // would read the same. A path with no entry gives 0, which equals none of the kinds.
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A logo picture: 16 lines, one pixel lit on each.
const std::string sixteenLines = [] {
    // The smallest picture the logo command takes: a glyph has sixteen rows, so a picture needs as
    // many lines, but one column is enough.
    std::string picture;
    for (int row = 0; row < 16; ++row) picture += "#\n";
    return picture;
}();

bool makeSocket(const std::string& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The address has a fixed array for the path, which must also hold the closing zero. A
    // temporary directory with a very long path therefore makes this return false rather than cut
    // the path short.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding is what makes the entry in the directory, and it stays there after the descriptor is
    // closed. The test wants just that entry, with nobody listening behind it.
    bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return made;
}

// A copy is put in place by a rename, which would quietly turn a FIFO, a socket or a device into a
// plain file. The output's kind has to be looked at before that, and the entry must be the same
// afterwards.
TEST_F(Tunezelo, OutputThatIsNoRegularFileIsRefused) {
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(makeSocket(dir.file("socket")));
    // A device node needs the privilege to make one; /dev itself is never put at risk.
    bool device = ::mknod(dir.file("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    ASSERT_EQ(::symlink("socket", dir.file("to-socket").c_str()), 0);
    fixture::writeFile(dir.file("doc.txt"), "x\n");
    fixture::writeFile(dir.file("pic.txt"), sixteenLines);

    struct Case {
        const char* output;
        mode_t kind;
        const char* says;
    };
    // The second field is the kind of the entry itself and the third what the message says. They
    // differ for the link: it must remain a link, while the refusal tells what it leads to.
    std::vector<Case> cases = {{"fifo", S_IFIFO, "a FIFO"},
                               {"socket", S_IFSOCK, "a socket"},
                               {"to-socket", S_IFLNK, "a socket"}};
    if (device) cases.push_back({"null", S_IFCHR, "a character device"});
    std::set<std::string> before = entrySet(dir);
    for (const Case& c : cases) {
        // Both commands that take -o are tried on each entry, as each of them could otherwise
        // overwrite it.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"bind", dir.file("doc.txt"), "-o", dir.file(c.output),
                                       "--program", program},
              std::vector<std::string>{"logo", dir.file("pic.txt"), "-o", dir.file(c.output)}}) {
            RunResult run = tunezelo(args);
            EXPECT_EQ(run.exitCode, 1) << args[0] << " " << c.output;
            EXPECT_EQ(run.err, "tunezelo: cannot write " + dir.file(c.output) + ": it is " +
                                   c.says + ", not a regular file\n");
            EXPECT_EQ(kindOf(dir.file(c.output)), c.kind) << c.output << " was replaced";
            EXPECT_EQ(entrySet(dir), before) << c.output;
        }
    }
}

// Someone who keeps a link at the output path expects the file behind it to change. Renaming the
// new copy onto the link would replace the link and leave the old file as it was, so the chain has
// to be followed to its end first.
TEST_F(Tunezelo, OutputThatIsASymbolicLinkIsWrittenThrough) {
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
    // A chain of links, relative to the directory of each: link -> sub/link2 -> ../COPY.
    ASSERT_EQ(::symlink("sub/link2", dir.file("link").c_str()), 0);
    ASSERT_EQ(::symlink("../COPY", dir.file("sub/link2").c_str()), 0);
    // A dangling link creates what it points to, as any write through it would.
    ASSERT_EQ(::symlink(dir.file("sub/made").c_str(), dir.file("dangling").c_str()), 0);
    fixture::writeFile(dir.file("COPY"), "an old copy");

    fixture::writeFile(dir.file("doc.txt"), "through\n");
    for (const char* output : {"link", "dangling"}) {
        // The name is given because it would otherwise be taken from the output, LINK in one run
        // and DANGLING in the other, if it fitted at all. With name and date fixed the two copies
        // must be equal, which is checked below.
        RunResult run = tunezelo({"bind", dir.file("doc.txt"), "-o", dir.file(output), "--program",
                                  program, "--name", "LINKED", "--date", "07/15/93 10:00"});
        ASSERT_EQ(run.exitCode, 0) << output << ": " << run.err;
        EXPECT_EQ(kindOf(dir.file(output)), static_cast<mode_t>(S_IFLNK))
            << output << " is no longer a link";
    }
    EXPECT_EQ(fixture::readFile(dir.file("sub/made")), fixture::readFile(dir.file("COPY")));
    EXPECT_EQ(boundText(), "through\r\n\x1a");
    EXPECT_EQ(kindOf(dir.file("sub/link2")), static_cast<mode_t>(S_IFLNK));

    // Rewriting the options obeys the same rule: the change reaches COPY at the end of the chain,
    // and the link on the way stays.
    ASSERT_EQ(tunezelo({"options", dir.file("link"), "/MONO"}).exitCode, 0);
    EXPECT_EQ(kindOf(dir.file("link")), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(fixture::readFile(dir.file("COPY")).substr(OptionAt + 4, 25), padded("/MONO", 25));
    EXPECT_EQ(entrySet(dir),
              (std::set<std::string>{"prog", "doc.txt", "sub", "link", "dangling", "COPY"}));
}

// Runs `args` under a file-size limit of one block.
RunResult underSizeLimit(const std::vector<std::string>& args) {
    // The exec puts tunezelo in the shell's place, so the exit code is its own. One block is at
    // most 1024 bytes, whichever size the shell counts in, and so less than the 2048 bytes of the
    // image alone.
    std::string line = "ulimit -f 1 && exec";
    for (const std::string& arg : args) line += " '" + arg + "'";
    return shell(line);
}

// Going over the limit brings the signal SIGXFSZ, which kills a process by default, and the error
// EFBIG where the signal does not. An exit code of 1 and a message with the text of EFBIG
// therefore also show that the signal did not end the run before it could clean up.
TEST_F(Tunezelo, FileSizeLimitIsAWriteError) {
    fixture::writeFile(dir.file("doc.txt"), std::string(4000, 'x') + "\n");
    fixture::writeFile(dir.file("COPY"), programImage());
    std::set<std::string> before = entrySet(dir);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{TunezeloProgram, "bind", dir.file("doc.txt"), "-o",
                                   dir.file("new"), "--program", program},
          std::vector<std::string>{TunezeloProgram, "options", dir.file("COPY"), "/MONO"}}) {
        RunResult run = underSizeLimit(args);
        EXPECT_EQ(run.exitCode, 1) << args[1];
        EXPECT_EQ(
            run.err.rfind("tunezelo: cannot write " + args[args[1] == "bind" ? 4 : 2] + ": ", 0),
            0u)
            << run.err;
        EXPECT_NE(run.err.find(std::strerror(EFBIG)), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(entrySet(dir), before) << args[1] << " left a file behind";
    }
    // The copy whose options were to change still has its old bytes: the failed write went to
    // another file and not over this one.
    EXPECT_EQ(fixture::readFile(dir.file("COPY")), programImage());
}

// Runs `args` traced until its first fsync, when the temporary file holds the whole copy, and
// sends it `number` there. The entries of `dir` at that moment go to `atStop`; the result is the
// wait status, or -1 when the process could not be traced.
int signalledBeforeItsRename(const std::vector<std::string>& args, int number,
                             const fixture::TempDir& dir, std::set<std::string>& atStop) {
    // The child asks to be traced and then becomes tunezelo, which stops it at the exec. From
    // there the parent lets it run from one system call to the next. A plain sleep before the
    // signal would hit a different point on every machine.
    pid_t pid = ::fork();
    if (pid == 0) {
        int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        // When tracing is refused the child leaves at once with a code of its own. The parent then
        // sees an exit where it expects a stop, and the caller can skip the test instead of
        // failing it.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        // execv reads the argument pointers up to a null one. They point into args, which the
        // child has as its own copy since the fork.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A traced process stops with a trap when its exec succeeds, before the new program runs its
    // first instruction. That is the moment to set the options below: one marks system call stops
    // by the bit 80 (hex), the other ends the child should the test die.
    if (!WIFSTOPPED(status)) return -1;  // exited: it could not be traced
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    for (int pass = 0;; pass = 0) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr,
                 reinterpret_cast<void*>(static_cast<intptr_t>(pass)));
        ::waitpid(pid, &status, 0);
        // Getting here means the program finished without the awaited call. The status is handed
        // back as it is, and the empty atStop makes the caller's check for a temporary file fail.
        if (!WIFSTOPPED(status)) return status;  // ended without an fsync
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info = {};
        ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info);
        // A system call stops the process twice, when it goes in and when it comes out. The entry
        // stop is the one wanted: the data is written, and the rename that follows the fsync has
        // not begun.
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_fsync) break;
    }
    // The directory is read while the process stands still, so the listing cannot race with it.
    // The signal is also sent before the detach: it is pending when the process moves again, and
    // the rename gets no chance to come first.
    atStop = entrySet(dir);
    ::kill(pid, number);
    ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    ::waitpid(pid, &status, 0);
    // The status of the last wait tells how the process ended, and the caller compares its signal
    // with the one sent.
    return status;
}

// An interrupted run has two duties: to remove its unfinished file, and to die by the signal
// itself rather than with an exit code, so that a shell sees the interruption. One command that
// makes a new file and one that replaces an existing file are tried.
TEST_F(Tunezelo, SignalWhileWritingRemovesTheTemporaryFile) {
    fixture::writeFile(dir.file("doc.txt"), "interrupted\n");
    fixture::writeFile(dir.file("old"), programImage());
    std::set<std::string> before = entrySet(dir);
    struct Case {
        int number;
        std::vector<std::string> args;
    };
    // clang-format off
    const Case cases[] = {
        {SIGINT, {TunezeloProgram, "bind", dir.file("doc.txt"), "-o", dir.file("COPY"), "--program", program}},
        {SIGTERM, {TunezeloProgram, "bind", dir.file("doc.txt"), "-o", dir.file("COPY"), "--program", program}},
        {SIGHUP, {TunezeloProgram, "options", dir.file("old"), "/MONO"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::set<std::string> atStop;
        int status = signalledBeforeItsRename(c.args, c.number, dir, atStop);
        if (status == -1) GTEST_SKIP() << "this system does not let a test trace its child";
        // Guards against an empty success. Had the signal come before the temporary file existed,
        // nothing could be left behind and the later check would prove nothing. Such files have
        // ".tunezelo-" in their names.
        bool temporary = std::any_of(atStop.begin(), atStop.end(), [](const std::string& name) {
            return name.find(".tunezelo-") != std::string::npos;
        });
        EXPECT_TRUE(temporary) << "stopped before the temporary file was made";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.number)
            << strsignal(c.number) << ": status " << status;
        EXPECT_EQ(entrySet(dir), before) << strsignal(c.number) << ": a file was left behind";
    }
    // The interrupted rewrite of the options had its new contents in the temporary file alone, so
    // the program it was to replace is still whole.
    EXPECT_EQ(fixture::readFile(dir.file("old")), programImage());
}

TEST_F(Tunezelo, ShowAndOptionsRefuseAFifoWithoutWaitingForAWriter) {
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Stands by as the FIFO's writer: should tunezelo open the FIFO, it would wait for one, and
    // this writer lets it go on each time but tells that it did.
    std::atomic<bool> opened{false}, done{false};
    // The open returns when a reader appears. While done is false that reader can only be
    // tunezelo, so it is recorded; the loop then waits for the next, because two commands are
    // tried. Without this thread a mistaken open in tunezelo would hang the test instead of
    // failing it.
    std::thread writer([&] {
        for (;;) {
            int fd = ::open(fifo.c_str(), O_WRONLY);
            // Told before the close, which is what a reader waits for.
            if (!done) opened = true;
            if (fd >= 0) ::close(fd);
            if (done) return;
        }
    });
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", fifo},
          std::vector<std::string>{"options", fifo, "/MONO"}}) {
        RunResult run = tunezelo(args);
        EXPECT_EQ(run.exitCode, 1) << args[0];
        EXPECT_EQ(run.err, "tunezelo: cannot read program " + fifo + ": not a regular file\n");
    }
    EXPECT_FALSE(opened) << "the FIFO was opened";
    // The flag has to be set before the FIFO is opened to release the writer. The other way round
    // the writer could take the test itself for tunezelo, go into another round and wait for a
    // reader that does not come.
    done = true;
    // Opened for reading without blocking, a FIFO gives a descriptor at once, whether or not a
    // writer is there. It is kept open until the thread has ended, so the writer's waiting open is
    // sure to find it.
    int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(release);
    EXPECT_EQ(kindOf(fifo), static_cast<mode_t>(S_IFIFO));
}

TEST_F(Tunezelo, DoubleDashEndsOptionsInEveryCommand) {
    // Names beginning with "-", in the directory tunezelo runs in.
    fixture::writeFile(dir.file("-doc.txt"), "dashed\n");
    fixture::writeFile(dir.file("-pic.txt"), sixteenLines);
    // Runs in the test directory because the names must reach tunezelo with "-" as their first
    // character. A full path starts with a slash and would not test anything.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), TunezeloProgram);
        return fixture::runProgram(args, dir.path);
    };
    RunResult result = run(
        {"bind", "-o", "COPY", "--program", program, "--date", "07/15/93 10:00", "--", "-doc.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(boundText(), "dashed\r\n\x1a");
    ::rename(dir.file("COPY").c_str(), dir.file("-copy").c_str());
    // The copy's name and the option word both look like options. Behind "--" the first is taken
    // as the file and the second as a word for its slot.
    result = run({"options", "--", "-copy", "-MONO"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    result = run({"show", "--", "-copy"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // One string across three lines of the output checks that they follow each other and that each
    // value starts where it should.
    EXPECT_NE(result.out.find("title: -doc.txt\ndate: 07/15/93 10:00\noptions: -MONO"),
              std::string::npos)
        << result.out;
    result = run({"logo", "-o", "-owl.add", "--", "-pic.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fixture::exists(dir.file("-owl.add")));

    // Every word after "--" is an operand, so an option there is a miscount that says so.
    result = run({"bind", "--", "-doc.txt", "-o", "other", "--program", program});
    // Here "-o" and "--program" have themselves become documents. The message has to point at the
    // order of the words, since a mere "one document" would puzzle someone who sees just one.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(
        result.err,
        "tunezelo: bind takes one DOCUMENT; every word after -- is one, so -o goes before --\n");
    EXPECT_FALSE(fixture::exists(dir.file("other")));
}

// ---- What it says about itself ----------------------------------------------------------------

TEST_F(Tunezelo, VersionAndHelp) {
    RunResult run = tunezelo({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // The match covers the whole output, so neither a further line nor a suffix behind the three
    // numbers gets by.
    EXPECT_TRUE(std::regex_match(run.out, std::regex("tunezelo [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << run.out;

    run = tunezelo({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* word : {"bind DOCUMENT", "options COPY", "show COPY", "logo PICTURE",
                             "targets", "help [COMMAND]", "--version", "must not be stripped"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    // The three ways to ask for help must give the same text, which keeps the checks of its
    // contents above valid for all of them.
    EXPECT_EQ(tunezelo({"-h"}).out, run.out);
    EXPECT_EQ(tunezelo({"help"}).out, run.out);

    // Each command's help names every option the command takes.
    const std::map<std::string, std::vector<std::string>> options = {
        {"bind",
         {"-o COPY", "--name", "--title", "--date", "--options", "--logo", "--program",
          "--encoding", "windows-1252", "--keep-tabs", "--target", "linux-x86_64", "linux-aarch64",
          "linux-armhf", "tunezelo targets"}},
        {"targets", {"build tree", "installed"}},
        {"options", {"COPY WORDS"}},
        {"show", {"must not be stripped"}},
        {"logo", {"-o FILE.ADD", "--codes"}}};
    // The help of each command is reached in two ways, "help bind" and "bind --help", and the two
    // are compared at the end of the pass. The word lists name what must not be missing; more may
    // be there.
    for (const auto& [command, words] : options) {
        RunResult help = tunezelo({"help", command});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_EQ(help.out.rfind("usage: tunezelo " + command, 0), 0u) << help.out;
        for (const std::string& word : words)
            EXPECT_NE(help.out.find(word), std::string::npos) << command << " " << word;
        EXPECT_EQ(tunezelo({command, "--help"}).out, help.out) << command;
    }

    // Every line fits a terminal of 80 columns, but for the installed program's path, which the
    // build chooses.
    for (const char* command : {"", "bind", "options", "show", "logo"}) {
        std::istringstream text(tunezelo({"help", command}).out);
        for (std::string line; std::getline(text, line);) {
            if (std::regex_search(line, std::regex(" /\\S*zelo\\)"))) continue;
            EXPECT_LE(line.size(), 80u) << line;
        }
    }

    run = shell("'" + TunezeloProgram + "' --help > /dev/full");
    // Writing to /dev/full fails with a full disk error. Short output may wait in a buffer and
    // fail only when it is flushed at the end, so the program must check that too, or a cut-off
    // help would count as success.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("tunezelo: cannot write to standard output", 0), 0u) << run.err;
}

// ---- Errors -----------------------------------------------------------------------------------

TEST_F(Tunezelo, ErrorsAreOneLineAndWriteNothing) {
    std::string doc = dir.file("doc.txt");
    // No case may create this file. Besides being the output of the binds, it is the missing copy
    // that the cases for options and show name.
    std::string copy = dir.file("COPY");
    fixture::writeFile(doc, "a document\n");
    fixture::writeFile(dir.file("plain"), fixture::mzImage(1024));
    std::string twice = programImage();
    // The second name slot lies at 1500, inside the image and clear of the others. The binder then
    // cannot tell which of the two the program reads, and has to refuse.
    twice.replace(1500, NameSlot.size(), NameSlot);
    fixture::writeFile(dir.file("twice"), twice);
    fixture::writeFile(dir.file("bad.add"), "not a logo");
    fixture::writeFile(dir.file("bad.utf8"), "caf\xe9\n");
    std::string many;
    // The loop runs from 0 to 16000 with both ends, which makes 16001 lines, one more than a copy
    // may hold.
    for (int i = 0; i <= 16000; ++i) many += "l\n";
    fixture::writeFile(dir.file("many.txt"), many);
    fixture::writeFile(dir.file("short.txt"), "#\n#\n");
    fixture::writeFile(dir.file("smiley.txt"), "\xe2\x98\xba\n");
    // A copy whose blocks all have the right sizes: 10 + 2 * 4 = 18 bytes of index for one line.
    // The one wrong value is the end of that line, which is -1 again instead of 2, so the entries
    // do not rise. Checks of the sizes alone would let it through.
    fixture::writeFile(dir.file("unordered"), programImage() + fixture::emptyLogoBlock() +
                                                  fixture::le32(18) + fixture::le16(1) +
                                                  fixture::le32(1) + fixture::le32(-1) +
                                                  fixture::le32(-1) + "x\r\n\x1a");

    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    // A bind that would succeed as it stands. The cases made from it add one bad option, so the
    // failure can come from nothing else.
    const std::vector<std::string> bindDoc = {"bind", doc, "-o", copy, "--program", program};
    auto bindWith = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = bindDoc;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // clang-format off
    const Case cases[] = {
        {"no command", {}},
        {"unknown command", {"frobnicate"}},
        {"missing document", {"bind", dir.file("none.txt"), "-o", copy, "--program", program}},
        {"document that is a directory", {"bind", dir.path, "-o", copy, "--program", program}},
        {"document that is a device", {"bind", "/dev/zero", "-o", copy, "--program", program}},
        {"no document", {"bind", "-o", copy, "--program", program}},
        {"two documents", {"bind", doc, doc, "-o", copy, "--program", program}},
        {"no -o", {"bind", doc, "--program", program}},
        {"-o without value", {"bind", doc, "--program", program, "-o"}},
        {"unknown option", bindWith({"--colour", "red"})},
        {"missing program", {"bind", doc, "-o", copy, "--program", dir.file("nothing")}},
        {"program without slots", {"bind", doc, "-o", copy, "--program", dir.file("plain")}},
        {"program with a slot twice", {"bind", doc, "-o", copy, "--program", dir.file("twice")}},
        {"program that is no executable", {"bind", doc, "-o", copy, "--program", doc}},
        {"name too long", bindWith({"--name", "NINECHARS"})},
        {"failure after a conversion warning",
         {"bind", dir.file("smiley.txt"), "-o", copy, "--program", program, "--name", "NINECHARS"}},
        {"title too long", bindWith({"--title", std::string(31, 't')})},
        {"date too long", bindWith({"--date", "01/01/2019 01:13"})},
        {"options too long", bindWith({"--options", "/P" + std::string(24, 'o')})},
        {"value making a second slot", bindWith({"--title", "<0>=<<ABCDEFGH>>"})},
        {"more than 16000 lines", {"bind", dir.file("many.txt"), "-o", copy, "--program", program}},
        {"unknown encoding", bindWith({"--encoding", "ebcdic"})},
        {"invalid forced UTF-8", {"bind", dir.file("bad.utf8"), "-o", copy, "--program", program, "--encoding", "utf-8"}},
        {"missing logo file", bindWith({"--logo", dir.file("none.add")})},
        {"logo file that is no logo block", bindWith({"--logo", dir.file("bad.add")})},
        {"copy over its own document", {"bind", doc, "-o", doc, "--program", program}},
        {"options without words", {"options", copy}},
        {"options on a missing copy", {"options", copy, "/MONO"}},
        {"options too long", {"options", program, "/P" + std::string(24, 'o')}},
        {"show without copy", {"show"}},
        {"show on a missing copy", {"show", copy}},
        {"show on a damaged copy", {"show", program}},
        {"show on a copy with a damaged index", {"show", dir.file("unordered")}},
        {"logo with too few lines", {"logo", dir.file("short.txt"), "-o", dir.file("x.add")}},
        {"logo with bad codes", {"logo", dir.file("short.txt"), "-o", dir.file("x.add"), "--codes", "221,300"}},
        {"help on no command", {"help", "frobnicate"}},
        {"help on two commands", {"help", "bind", "show"}},
        {"logo with six codes", {"logo", dir.file("short.txt"), "-o", dir.file("x.add"), "--codes", "1,2,3,4,5,6"}},
    };
    // clang-format on
    std::string programBefore = fixture::readFile(program);
    // Compared at the end because one case names the document as its own output. A set of names
    // alone would not show that it had been overwritten.
    std::string docBefore = fixture::readFile(doc);
    std::set<std::string> entriesBefore = entrySet(dir);
    for (const Case& c : cases) {
        RunResult run = tunezelo(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        // The four checks make up the promise to scripts: an exit code of 1, a message that starts
        // with the program's name, a single line of it, and nothing on standard output that could
        // be taken for a result.
        EXPECT_EQ(run.err.rfind("tunezelo: ", 0), 0u) << c.name << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(entrySet(dir), entriesBefore) << c.name << ": a file was left behind or removed";
    }
    EXPECT_EQ(fixture::readFile(program), programBefore);
    EXPECT_EQ(fixture::readFile(doc), docBefore);
}

// A default option the copy would take for a file name, a list file or its help would keep
// it from showing its document, or from starting at all.
TEST_F(Tunezelo, OptionWordsTheCopyWouldNotTakeAreRefused) {
    // The refused word is named as the slot would hold it, in capitals. When several are bad the
    // first is named: in "/MONO /-DOS /X /Y /Z" the first two are fine, so the message is about
    // "/X".
    struct Case {
        const char* words;
        const char* named;
    };
    const Case cases[] = {{"/foo /bar", "/FOO"},
                          {"/MONO /-DOS /X /Y /Z", "/X"},
                          {"notes.txt", "NOTES.TXT"},
                          {"@list", "@LIST"},
                          {"/?", "/?"},
                          {"/help", "/HELP"},
                          {"help", "HELP"},
                          {"/MONO /0", "/0"}};
    fixture::writeFile(dir.file("doc.txt"), "a document\n");
    fixture::writeFile(dir.file("COPY"), programImage());
    std::set<std::string> before = entrySet(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // Both commands that write the option field must give the same verdict in the same words.
        // They differ in the label in front: "--options" for bind, "WORDS" for the argument of
        // options.
        std::string message = "a copy takes no \"" + std::string(c.named) + "\" among";
        RunResult bound = tunezelo({"bind", dir.file("doc.txt"), "-o", dir.file("NEW"), "--program",
                                    program, "--options", c.words});
        EXPECT_EQ(bound.exitCode, 1);
        EXPECT_EQ(bound.err.rfind("tunezelo: --options: " + message, 0), 0u) << bound.err;
        EXPECT_EQ(std::count(bound.err.begin(), bound.err.end(), '\n'), 1) << bound.err;
        RunResult rewritten = tunezelo({"options", dir.file("COPY"), c.words});
        EXPECT_EQ(rewritten.exitCode, 1);
        EXPECT_EQ(rewritten.err.rfind("tunezelo: WORDS: " + message, 0), 0u) << rewritten.err;
        EXPECT_EQ(entrySet(dir), before) << "a file was left behind";
        // The image was written without a document behind it, so the whole file can be compared
        // with it to show that the refused words changed nothing.
        EXPECT_EQ(fixture::readFile(dir.file("COPY")), programImage());
    }
    // The words are checked before the document is looked for.
    RunResult run = tunezelo({"bind", dir.file("none.txt"), "-o", dir.file("NEW"), "--program",
                              program, "--options", "/X"});
    // Both the document and the word are wrong here, and the error must be about the word.
    EXPECT_NE(run.err.find("\"/X\""), std::string::npos) << run.err;
}

// A name or word from outside reaches the terminal with its control bytes and the bytes that
// are no UTF-8 as \xHH, in an error and in the notes and warnings of a bind that succeeds.
// The targets listing names the folders it found images in: a folder named with an escape
// sequence is shown, never sent.
TEST_F(Tunezelo, TheTargetsListingShowsTheControlBytesOfItsPaths) {
    const std::string odd = dir.file("t\x1b]0;PWN\a");
    ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
    // Both programs are copied into the oddly named directory, so that the listing finds a zelo
    // beside the running tunezelo and has to print the path.
    for (const std::string& from : {fixture::TunezeloProgram, fixture::ZeloProgram}) {
        // Takes the part of the path from the last slash on, so the copies keep their names
        // "tunezelo" and "zelo", by which the one looks for the other.
        const std::string to = odd + from.substr(from.rfind('/'));
        fixture::writeFile(to, fixture::readFile(from));
        ASSERT_EQ(::chmod(to.c_str(), 0755), 0);
    }
    RunResult listed = fixture::runProgram({odd + "/tunezelo", "targets"}, dir.path);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("t\\x1B]0;PWN\\x07/zelo"), std::string::npos) << listed.out;
    // The escaped form being present is not enough, since the raw bytes could stand elsewhere in
    // the listing. Neither an escape nor a bell byte may be anywhere in it.
    EXPECT_EQ(listed.out.find_first_of("\x1b\a"), std::string::npos) << listed.out;
}

TEST_F(Tunezelo, NamesInMessagesShowTheirControlBytes) {
    // One name with all the awkward bytes: a complete escape sequence that sets a window title, a
    // byte that is not valid in UTF-8, and a newline that would split a message in two. Linux
    // allows all of them in a file name.
    const std::string odd = "a\x1b]0;PWN\a\xff\nb";
    const std::string shown = "a\\x1B]0;PWN\\x07\\xFF\\x0Ab";
    fixture::writeFile(dir.file(odd), "snow \xe2\x98\x83 and caf\xc3\xa9\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        // The part of the message that holds the name. For the refused option word it looks
        // different because the word has been converted first: the sequence from 1B to 07 is
        // dropped, FF reads as the letter it is in Windows-1252, and the line feed is shown by its
        // glyph.
        std::string quoted;
    };
    // clang-format off
    const Case cases[] = {
        {"missing document", {"bind", dir.file(odd + "x"), "-o", dir.file("C"), "--program", program}, 1, shown + "x:"},
        {"unwritable copy", {"bind", dir.file(odd), "-o", dir.file(odd + "/C"), "--program", program}, 1, shown + "/C:"},
        {"missing program", {"bind", dir.file(odd), "-o", dir.file("C"), "--program", dir.file(odd + "p")}, 1, shown + "p:"},
        {"unknown option", {"bind", "--" + odd}, 1, "--" + shown + " for bind"},
        {"unknown command", {odd}, 1, "\"" + shown + "\""},
        // The word as the slot would store it: converted, upper-cased, each byte by its glyph.
        {"refused option word", {"options", program, odd}, 1, "\"A\u00ff\u25d9B\""},
        {"warnings and notes", {"bind", dir.file(odd), "-o", dir.file("C"), "--program", program}, 0, "/" + shown + ": 1 character"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult run = tunezelo(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.quoted), std::string::npos) << run.err;
        // Counts the bytes below 20 (hex), those with the top three bits clear, apart from the
        // newlines that end the messages. The raw byte FF is looked for separately, as it is no
        // control byte by this test.
        EXPECT_EQ(std::count_if(run.err.begin(), run.err.end(),
                                [](char b) { return b != '\n' && (b & 0xE0) == 0; }),
                  0)
            << run.err;
        EXPECT_EQ(run.err.find('\xff'), std::string::npos) << run.err;
    }
}

// A copy written over tunezelo or over the program it binds would destroy what is running or
// being read, whichever name reaches it: the file itself, a symbolic or a hard link. A logo
// block may not replace tunezelo either.
TEST_F(Tunezelo, OutputMayNotReplaceTunezeloOrTheProgramBeingBound) {
    fixture::writeFile(dir.file("doc.txt"), "a document\n");
    ::mkdir(dir.file("bin").c_str(), 0755);
    // The run uses copies of both programs in a directory of their own. If the refusal ever
    // failed, a copy would be destroyed and not the build's programs that the other tests need.
    const std::string own = dir.file("bin/tunezelo");
    const std::string zelo = dir.file("bin/zelo");
    fixture::writeFile(own, fixture::readFile(TunezeloProgram));
    fixture::writeFile(zelo, fixture::readFile(ZeloProgram));
    ::chmod(own.c_str(), 0755);
    ASSERT_EQ(::symlink("tunezelo", dir.file("bin/own-link").c_str()), 0);
    // A hard link is a second name for the same file, and no comparison or resolving of paths
    // reveals it. It takes the identity of the file itself to recognise this one.
    ASSERT_EQ(::link(own.c_str(), dir.file("bin/own-hard").c_str()), 0);
    ASSERT_EQ(::symlink("../prog", dir.file("bin/prog-link").c_str()), 0);
    struct Case {
        std::string output;
        std::vector<std::string> extra;
        const char* role;
    };
    // The zelo case gives no --program, so the program is the one found beside tunezelo, which is
    // also the output. The last two cases put the link on either side, once as the output and once
    // as the program.
    const Case cases[] = {
        {own, {"--program", program}, "tunezelo program"},
        {dir.file("bin/own-link"), {"--program", program}, "tunezelo program"},
        {dir.file("bin/own-hard"), {"--program", program}, "tunezelo program"},
        {zelo, {}, "program being bound"},
        {program, {"--program", program}, "program being bound"},
        {dir.file("bin/prog-link"), {"--program", program}, "program being bound"},
        {program, {"--program", dir.file("bin/prog-link")}, "program being bound"},
    };
    std::string ownBefore = fixture::readFile(own);
    std::string zeloBefore = fixture::readFile(zelo);
    std::string programBefore = fixture::readFile(program);
    std::set<std::string> before = entrySet(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // Starts the copied tunezelo by its path in the test directory, since "the tunezelo
        // program" means the file that is running and not any file of that name.
        std::vector<std::string> args = {own, "bind", dir.file("doc.txt"), "-o", c.output};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult run = fixture::runProgram(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "tunezelo: " + c.output + " is the " + c.role +
                               "; writing it would destroy the " + c.role + "\n");
        EXPECT_EQ(entrySet(dir), before);
    }
    std::string picture;
    for (int row = 0; row < 16; ++row) picture += "#\n";
    fixture::writeFile(dir.file("picture.txt"), picture);
    // Taken anew because the picture has been added since the first snapshot.
    before = entrySet(dir);
    RunResult run = fixture::runProgram({own, "logo", dir.file("picture.txt"), "-o", own});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "tunezelo: " + own +
                           " is the tunezelo program; writing it would destroy the tunezelo "
                           "program\n");
    EXPECT_EQ(entrySet(dir), before);
    // The names in the directory say nothing of the files' contents, least of all for those inside
    // bin, so all three programs are compared by their bytes.
    EXPECT_EQ(fixture::readFile(own), ownBefore);
    EXPECT_EQ(fixture::readFile(zelo), zeloBefore);
    EXPECT_EQ(fixture::readFile(program), programBefore);
}

// Under a memory limit too small for the files named, the command ends with its one-line error
// and leaves nothing behind, whichever file it was holding.
TEST_F(Tunezelo, RunningOutOfMemoryIsAnError) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    // 256 MB, against a limit of 100,000 KB set below, so the file cannot be held in memory
    // whatever else the program needs.
    constexpr off_t Large = 256 << 20;
    fixture::writeFile(dir.file("doc.txt"), "a document\n");
    fixture::writeFile(dir.file("large"), "");
    // Stretching an empty file makes one without stored data, so the large size costs neither disk
    // space nor time.
    ASSERT_EQ(::truncate(dir.file("large").c_str(), Large), 0);
    std::set<std::string> before = entrySet(dir);
    // The large file takes each place a file is read from in turn: the program to bind, the logo,
    // and the program of show and of options. The document is left to the next test.
    const std::vector<std::vector<std::string>> commands = {
        {"bind", dir.file("doc.txt"), "-o", dir.file("NEW"), "--program", dir.file("large")},
        {"bind", dir.file("doc.txt"), "-o", dir.file("NEW"), "--program", program, "--logo",
         dir.file("large")},
        {"show", dir.file("large")},
        {"options", dir.file("large"), "/MONO"},
    };
    for (const std::vector<std::string>& command : commands) {
        // The limit is on address space and counts in KB. It is set in the shell that tunezelo
        // replaces, so it holds for that run and not for the test program.
        std::string line = "ulimit -v 100000 && exec '" + TunezeloProgram + "'";
        for (const std::string& word : command) line += " '" + word + "'";
        RunResult run = shell(line);
        EXPECT_EQ(run.exitCode, 1) << line;
        EXPECT_EQ(run.err, "tunezelo: out of memory; nothing was written\n") << line;
        EXPECT_EQ(entrySet(dir), before) << line;
    }
}

// A large document under a memory limit is bound, or refused with the same error: it never
// ends the run by an abort.
TEST_F(Tunezelo, ALargeDocumentUnderAMemoryLimitNeverAborts) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    std::string line(4095, 'x');
    std::string document;
    // 16000 lines of 4096 bytes are about 65.5 MB, and the line count is just within what a copy
    // may hold. The size is under the limit for one copy of the text in memory but not for two, so
    // both outcomes are possible.
    for (int k = 0; k < 16000; ++k) document += line + "\n";
    fixture::writeFile(dir.file("large.txt"), document);
    RunResult run =
        shell("ulimit -v 100000 && exec '" + TunezeloProgram + "' bind '" + dir.file("large.txt") +
              "' -o '" + dir.file("NEW") + "' --program '" + program + "'");
    // Either result is accepted, but each has to be complete: a copy that exists, or exit code 1
    // with the one message and no trace of a file. An uncaught failure to get memory would end the
    // run by a signal and meet neither.
    if (run.exitCode == 0) {
        EXPECT_TRUE(fixture::exists(dir.file("NEW")));
    } else {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err, "tunezelo: out of memory; nothing was written\n");
        EXPECT_EQ(entrySet(dir), (std::set<std::string>{"prog", "large.txt"}));
    }
}

TEST_F(Tunezelo, PictureWiderThanItsCodesIsRefused) {
    std::string picture;
    for (int row = 0; row < 16; ++row) picture += (row == 3 ? std::string(17, '#') : "#") + "\n";
    fixture::writeFile(dir.file("wide.txt"), picture);
    RunResult run =
        tunezelo({"logo", dir.file("wide.txt"), "-o", dir.file("w.add"), "--codes", "1,2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("line 4"), std::string::npos) << run.err;
    EXPECT_FALSE(fixture::exists(dir.file("w.add")));
}

// ---- The built zelo -----------------------------------------------------------------------

TEST_F(Tunezelo, BindsTheZeloBesideItAndLeavesItsImageAsItWas) {
    ASSERT_TRUE(fixture::exists(ZeloProgram)) << "zelo is not built in " ZELO_BINARY_DIR;
    // The built program is read before the bind, and every expectation below is derived from it,
    // so the test holds for whatever size and layout the build gives.
    std::string zelo = fixture::readFile(ZeloProgram);
    fixture::writeFile(dir.file("doc.txt"), "hello\n");
    RunResult run = tunezelo({"bind", dir.file("doc.txt"), "-o", dir.file("hello"), "--title",
                              "Greeting", "--date", "12/31/99 23:59"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string copy = fixture::readFile(dir.file("hello"));
    ASSERT_GT(copy.size(), zelo.size());

    // Only the three rewritten fields differ inside the image.
    std::string expected = zelo;
    // The first pair is written with its type, which the braces of the others then follow. Old and
    // new slot are equally long, with "HELLO" filled to eight and the title to thirty, so no
    // offset in the image moves.
    for (auto [slot, value] :
         {std::pair<std::string, std::string>{"<0>=<<GAZEBO01>>", "<0>=<<HELLO   >>"},
          {"<1>=<<Text file viewer             >>>", "<1>=<<" + padded("Greeting", 30) + ">>"},
          {"<2>=<<01/01/19 01:13>>", "<2>=<<12/31/99 23:59>>"}}) {
        size_t at = expected.find(slot);
        ASSERT_NE(at, std::string::npos) << slot;
        expected.replace(at, slot.size(), value);
    }
    // Compared as a truth value because a failed comparison of the strings would print two whole
    // executables.
    EXPECT_TRUE(copy.compare(0, zelo.size(), expected) == 0)
        << "the image differs beyond its slots";
    EXPECT_EQ(copy.substr(zelo.size(), 6), fixture::emptyLogoBlock());

    // Bound again from the bound copy, the earlier document is left out.
    fixture::writeFile(dir.file("doc2.txt"), "bye\n");
    ASSERT_EQ(tunezelo({"bind", dir.file("doc2.txt"), "-o", dir.file("bye"), "--program",
                        dir.file("hello"), "--date", "12/31/99 23:59"})
                  .exitCode,
              0);
    std::string second = fixture::readFile(dir.file("bye"));
    // Behind the image stand 6 bytes of empty logo block, 10 of index head, 8 for the two entries
    // of one line, and 6 of text: "bye", its CR LF and the end-of-file byte. Any remainder of the
    // first document would make the file longer.
    EXPECT_EQ(second.size(), zelo.size() + 6 + 10 + 8 + 6);
    EXPECT_EQ(second.substr(second.size() - 6), "bye\r\n\x1a");
}

TEST_F(Tunezelo, ShowAndOptionsWorkOnZeloItself) {
    ASSERT_TRUE(fixture::exists(ZeloProgram)) << "zelo is not built in " ZELO_BINARY_DIR;
    RunResult run = tunezelo({"show", ZeloProgram});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "name: GAZEBO01\ntitle: Text file viewer             >\ndate: 01/01/19 01:13\n"
              "options: /-MONO /PLPT1: /DOS . ***\ntarget: " +
                  HostTarget +
                  "\nlines: none\nwidest: none\ntext bytes: none\n"
                  "logo glyphs: none\n");

    // The options are changed in a copy, as the built program is shared by the other tests.
    std::string copy = dir.file("zelo");
    fixture::writeFile(copy, fixture::readFile(ZeloProgram));
    ASSERT_EQ(tunezelo({"options", copy, "/MONO /DOS ."}).exitCode, 0);
    // The option field is printed at its full width: the 12 characters given here are followed by
    // 13 blanks before the line ends.
    EXPECT_NE(tunezelo({"show", copy}).out.find("options: " + padded("/MONO /DOS .", 25) + "\n"),
              std::string::npos);
}

// ---- Targets ---------------------------------------------------------------------------------

// The built zelo with its first program header made the one that names a loader: an image
// as a dynamic link makes it, with its image end and its slots where they were.
std::string dynamicZelo() {
    std::string image = fixture::readFile(ZeloProgram);
    // The fifth byte of an ELF file is 2 for a 64-bit program. The offset of the program header
    // table stands at byte 32 in that kind and at byte 28 in a 32-bit one.
    bool wide = image[4] == 2;
    // Puts the offset together from its two lowest bytes, the low one first. The casts to unsigned
    // char keep a byte of 80 (hex) or more from spreading its sign over the higher bits. In the
    // usual 64-bit layout the bytes are 40 and 00, which gives 64.
    size_t table = static_cast<size_t>(static_cast<unsigned char>(image[wide ? 32 : 28])) |
                   static_cast<size_t>(static_cast<unsigned char>(image[wide ? 33 : 29])) << 8;
    // The type is the first field of a header. The length is given because the value contains zero
    // bytes, at which a plain literal would end after one character.
    image.replace(table, 4, std::string("\x03\0\0\0", 4));  // PT_INTERP
    return image;
}

TEST_F(Tunezelo, BindsForATargetAndShowNamesTheCopysTarget) {
    fixture::writeFile(dir.file("doc.txt"), "hello\n");
    RunResult run = tunezelo({"bind", dir.file("doc.txt"), "-o", dir.file("host"), "--target",
                              HostTarget, "--date", "12/31/99 23:59"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    run = tunezelo({"show", dir.file("host")});
    EXPECT_NE(run.out.find("\ntarget: " + HostTarget + "\n"), std::string::npos) << run.out;
    // Just the start of the files is compared, because the rewritten slots differ further on. This
    // rests on the slots of the built zelo lying behind its first 4096 bytes.
    EXPECT_EQ(fixture::readFile(dir.file("host")).substr(0, 4096),
              fixture::readFile(ZeloProgram).substr(0, 4096))
        << "the default target and --target of this machine bind the same image";

    // Every target the build made is bound and named; the listing says where each image is.
    RunResult listed = tunezelo({"targets"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find(HostTarget + " (the default): " + ZeloProgram + " (build tree)\n"),
              std::string::npos)
        << listed.out;
    for (const char* target : {"linux-x86_64", "linux-aarch64", "linux-armhf"}) {
        // The newline put in front lets one search find a target at the start of any line, the
        // first included. A name in the middle of a path does not count.
        EXPECT_NE(("\n" + listed.out).find(std::string("\n") + target), std::string::npos)
            << listed.out;
        // Images for other machines need not have been built. The listing must still name such a
        // target, but there is nothing to bind for it.
        if (listed.out.find(std::string(target) + ": not found") != std::string::npos) continue;
        std::string copy = dir.file(std::string("copy-") + target);
        run = tunezelo({"bind", dir.file("doc.txt"), "-o", copy, "--target", target});
        ASSERT_EQ(run.exitCode, 0) << target << ": " << run.err;
        run = tunezelo({"show", copy});
        // Shows that the target is read from the copy itself: the show command is not told which
        // one was asked for.
        EXPECT_NE(run.out.find(std::string("\ntarget: ") + target + "\n"), std::string::npos)
            << run.out;
    }
}

TEST_F(Tunezelo, TargetErrorsNameTheProblemAndWriteNothing) {
    fixture::writeFile(dir.file("doc.txt"), "hello\n");
    fixture::writeFile(program, programImage());
    // The extra arguments follow a bind line without --program, so each case decides for itself
    // where the program comes from.
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        std::string message;
    };
    const Case cases[] = {
        {"an unknown target",
         {"--target", "linux-mips"},
         "tunezelo: unknown target linux-mips (the targets are linux-x86_64, linux-aarch64, "
         "linux-armhf, windows-x86_64)\n"},
        {"a program of no target",
         {"--target", HostTarget, "--program", program},
         "tunezelo: " + program + " is no program of a known target, not the " + HostTarget +
             " one\n"},
        {"an empty --program", {"--program="}, "tunezelo: --program needs a program\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"bind", dir.file("doc.txt"), "-o", dir.file("COPY")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult run = tunezelo(args);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        // The full text is compared, so the list of known targets in the first message has to be
        // brought up to date here whenever one is added.
        EXPECT_EQ(run.err, c.message) << c.what;
        EXPECT_FALSE(fixture::exists(dir.file("COPY"))) << c.what;
    }
}

TEST_F(Tunezelo, AProgramThatIsNotStaticIsBoundWithAWarning) {
    fixture::writeFile(dir.file("doc.txt"), "hello\n");
    // Replaces the small MZ image: whether a program is static can be told from ELF headers alone.
    // The changed header leaves the slots and the size as they were, so the bind itself works and
    // the warning is all that differs.
    fixture::writeFile(program, dynamicZelo());
    RunResult run =
        tunezelo({"bind", dir.file("doc.txt"), "-o", dir.file("COPY"), "--program", program});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A warning and not an error, because such a copy does work on a machine that has the
    // libraries. The copy must therefore exist.
    EXPECT_EQ(run.err, "tunezelo: warning: " + program +
                           " is not a static program: its copies open only where the libraries "
                           "it links are installed\n");
    EXPECT_TRUE(fixture::exists(dir.file("COPY")));
    // The static image itself binds without a word.
    run = tunezelo({"bind", dir.file("doc.txt"), "-o", dir.file("COPY"), "--program", ZeloProgram});
    EXPECT_EQ(run.exitCode, 0) << run.err;
#ifndef ZELO_SANITIZED_BUILD
    EXPECT_EQ(run.err, "");
#endif
}

}  // namespace
