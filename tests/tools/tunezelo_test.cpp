// tunezelo run as a program: the bytes of a bound copy (image with its slots rewritten, logo
// block, index, text), the text conversion, show, options, logo, and every error leaving
// nothing behind. Most cases bind a small MZ program; the last ones use the built zelo.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <set>

#include "../fixtures/bound_copy.h"

namespace {

using fixture::RunResult;
using fixture::TunezeloProgram;
using fixture::ZeloProgram;

const std::string NameSlot = "<0>=<<GAZEBO01>>";
const std::string TitleSlot = "<1>=<<Text file viewer             >>>";
const std::string DateSlot = "<2>=<<01/01/19 01:13>>";
const std::string OptionSlot = ">>>>/-MONO /PLPT1: /DOS . ***<<<<";
constexpr size_t ImageSize = 2048;
constexpr size_t NameAt = 100, TitleAt = 300, DateAt = 500, OptionAt = 700;

RunResult tunezelo(std::vector<std::string> args) {
    args.insert(args.begin(), TunezeloProgram);
    return fixture::runProgram(args);
}

std::set<std::string> entrySet(const fixture::TempDir& dir) {
    std::vector<std::string> names = dir.entries();
    return std::set<std::string>(names.begin(), names.end());
}

std::string padded(const std::string& value, size_t field) { return value + std::string(field - value.size(), ' '); }

// A program image of 2048 bytes by the DOS header rule with the four slots at known offsets.
std::string programImage() {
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
    std::string image = programImage();
    image.replace(NameAt + 6, 8, padded(name, 8));
    image.replace(TitleAt + 6, 30, padded(title, 30));
    image.replace(DateAt + 6, 14, padded(date, 14));
    image.replace(OptionAt + 4, 25, padded(options, 25));
    return image;
}

class Tunezelo : public ::testing::Test {
protected:
    fixture::TempDir dir;
    std::string program = dir.file("prog");

    void SetUp() override {
        ASSERT_TRUE(fixture::exists(TunezeloProgram)) << "tunezelo is not built in " ZELO_BINARY_DIR;
        // An old document behind the image, which a bind must leave out.
        fixture::writeFile(program, programImage() + "an earlier bound document");
        ::setenv("TZ", "UTC", 1);
    }

    // Binds `text` (as the file doc.txt) into dir/COPY with the given extra arguments.
    RunResult bind(const std::string& text, std::vector<std::string> extra = {}) {
        fixture::writeFile(dir.file("doc.txt"), text);
        std::vector<std::string> args = {"bind", dir.file("doc.txt"), "-o", dir.file("COPY"), "--program", program,
                                         "--date", "07/15/93 10:00"};
        args.insert(args.end(), extra.begin(), extra.end());
        return tunezelo(args);
    }

    // The text of the bound copy: everything behind its index block.
    std::string boundText() {
        std::string copy = fixture::readFile(dir.file("COPY"));
        size_t index = ImageSize + 6;
        int32_t lines = fixture::le16At(copy, index + 4);
        return copy.substr(index + 10 + 4 * static_cast<size_t>(lines + 1));
    }
};

TEST_F(Tunezelo, BoundCopyHoldsImageLogoIndexAndText) {
    fixture::writeFile(dir.file("doc.txt"), "one\r\ntwo\n\nfour");
    struct timeval times[2] = {{946729800, 0}, {946729800, 0}};   // 01/01/00 12:30 UTC
    ::utimes(dir.file("doc.txt").c_str(), times);
    RunResult run = tunezelo({"bind", dir.file("doc.txt"), "-o", dir.file("my.copy"), "--program", program});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::string copy = fixture::readFile(dir.file("my.copy"));
    std::string expected = imageWith("MY", "doc.txt", "01/01/00 12:30");
    expected += fixture::emptyLogoBlock();
    expected += fixture::le32(30) + fixture::le16(4) + fixture::le32(4);
    for (int32_t end : {-1, 4, 9, 11, 17}) expected += fixture::le32(end);
    expected += "one\r\ntwo\r\n\r\nfour\r\n\x1a";
    EXPECT_EQ(copy, expected);

    struct stat st;
    ASSERT_EQ(::stat(dir.file("my.copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(entrySet(dir),
              (std::set<std::string>{"prog", "doc.txt", "my.copy"}));
}

TEST_F(Tunezelo, SlotValuesArePaddedAndTakenFromTheOptions) {
    RunResult run = bind("x\n", {"--name", "MANUAL", "--title", "  The manual", "--options", "/MONO /-I"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string copy = fixture::readFile(dir.file("COPY"));
    EXPECT_EQ(copy.substr(0, ImageSize), imageWith("MANUAL", "  The manual", "07/15/93 10:00", "/MONO /-I"));
}

TEST_F(Tunezelo, EveryLineEndsInCarriageReturnLineFeed) {
    struct Case {
        const char* name;
        std::string document, text;
    };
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
    for (const Case& c : cases) {
        RunResult run = bind(c.document);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(boundText(), c.text) << c.name;
    }
}

TEST_F(Tunezelo, TabsExpandToEveryEighthColumnUnlessKept) {
    struct Case {
        std::string document, text;
        bool keep;
    };
    const Case cases[] = {
        {"a\tb\n", "a       b\r\n\x1a", false},
        {"1234567\tx\n", "1234567 x\r\n\x1a", false},
        {"12345678\tx\n", "12345678        x\r\n\x1a", false},
        {"\t\tz\n", std::string(16, ' ') + "z\r\n\x1a", false},
        {"a\tb\n", "a\tb\r\n\x1a", true},
    };
    for (const Case& c : cases) {
        RunResult run = c.keep ? bind(c.document, {"--keep-tabs"}) : bind(c.document);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(boundText(), c.text) << c.document;
    }
    // The widest line counts the expanded columns.
    ASSERT_EQ(bind("\tab\nx\n").exitCode, 0);
    EXPECT_EQ(fixture::le32At(fixture::readFile(dir.file("COPY")), ImageSize + 6 + 6), 10);
}

TEST_F(Tunezelo, TextIsConvertedToCp437) {
    struct Case {
        const char* name;
        std::string document;
        std::vector<std::string> options;
        std::string text;
        std::string warning;   // empty: none
    };
    const Case cases[] = {
        {"UTF-8", "caf\xc3\xa9 \xe2\x94\x80 \xc2\xbd \xe2\x82\xac\n", {}, "caf\x82 \xc4 \xab ?\r\n\x1a",
         "1 character of "},
        // The glyphs of the low codes (smiley, arrows) are the codes; those of tab, line feed,
        // carriage return and end of file would break the text, so they stay "?".
        {"low glyphs", "\xe2\x98\xba \xe2\x86\x90\xe2\x86\x91 \xe2\x99\xaa\xe2\x86\x92\n", {},
         "\x01 \x1b\x18 ??\r\n\x1a", "2 characters of "},
        {"UTF-8 mark dropped", "\xef\xbb\xbfok\n", {}, "ok\r\n\x1a", ""},
        {"latin1", "caf\xe9 \xbe\n", {"--encoding", "latin1"}, "caf\x82 ?\r\n\x1a", "1 character of "},
        {"not UTF-8 is CP437", "\x82\xe9\xc4\n", {}, "\x82\xe9\xc4\r\n\x1a", ""},
        {"forced CP437", "\xc3\xa9\n", {"--encoding", "cp437"}, "\xc3\xa9\r\n\x1a", ""},
    };
    for (const Case& c : cases) {
        RunResult run = bind(c.document, c.options);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(boundText(), c.text) << c.name;
        if (c.warning.empty())
            EXPECT_EQ(run.err, "") << c.name;
        else
            EXPECT_NE(run.err.find(c.warning), std::string::npos) << c.name << ": " << run.err;
    }
}

TEST_F(Tunezelo, ShowPrintsSlotsAndFigures) {
    ASSERT_EQ(bind("first\n\twide line\n", {"--title", "Caf\xc3\xa9 notes"}).exitCode, 0);
    RunResult run = tunezelo({"show", dir.file("COPY")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "name: COPY\n"
              "title: Café notes\n"
              "date: 07/15/93 10:00\n"
              "options: /-MONO /PLPT1: /DOS . ***\n"
              "lines: 2\n"
              "widest: 17\n"
              "text bytes: 27\n"
              "logo glyphs: 0\n");

    fixture::writeFile(program, programImage());
    run = tunezelo({"show", program});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("name: GAZEBO01\ntitle: Text file viewer             >\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("lines: none\n"), std::string::npos) << run.out;
}

TEST_F(Tunezelo, OptionsRewriteOnlyTheOptionField) {
    ASSERT_EQ(bind("a\nb\n").exitCode, 0);
    std::string before = fixture::readFile(dir.file("COPY"));
    ::chmod(dir.file("COPY").c_str(), 0750);
    RunResult run = tunezelo({"options", dir.file("COPY"), "/MONO", "/20"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string after = fixture::readFile(dir.file("COPY"));
    std::string expected = before;
    expected.replace(OptionAt + 4, 25, padded("/MONO /20", 25));
    EXPECT_EQ(after, expected);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("COPY").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u) << "the copy keeps its permissions";

    fixture::writeFile(program, programImage());
    ASSERT_EQ(tunezelo({"options", program, "/-MONO ."}).exitCode, 0);
    std::string image = programImage();
    image.replace(OptionAt + 4, 25, padded("/-MONO .", 25));
    EXPECT_EQ(fixture::readFile(program), image);
}

TEST_F(Tunezelo, LogoDrawsGlyphsFromAPicture) {
    std::string picture;
    for (int row = 0; row < 16; ++row) {
        std::string line = row == 0 ? "#......." "#......#" : row == 15 ? "........" "........" "#" : "";
        picture += line + "\n";
    }
    fixture::writeFile(dir.file("owl.txt"), picture);
    RunResult run = tunezelo({"logo", dir.file("owl.txt"), "-o", dir.file("owl.add")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string block = fixture::readFile(dir.file("owl.add"));
    std::string glyph221(16, '\0'), glyph222(16, '\0'), glyph224(16, '\0');
    glyph221[0] = '\x80';
    glyph222[0] = '\x81';
    glyph224[15] = '\x80';
    EXPECT_EQ(block, fixture::logoBlock({{221, glyph221}, {222, glyph222}, {224, glyph224}}, " \xdd\xde\xe0 "));

    ASSERT_EQ(tunezelo({"logo", dir.file("owl.txt"), "-o", dir.file("two.add"), "--codes", "1,2,3"}).exitCode, 0);
    EXPECT_EQ(fixture::readFile(dir.file("two.add")).substr(block.size() - 5), " \x01\x02\x03 ");

    ASSERT_EQ(bind("x\n", {"--logo", dir.file("owl.add")}).exitCode, 0);
    std::string copy = fixture::readFile(dir.file("COPY"));
    EXPECT_EQ(copy.substr(ImageSize, block.size()), block);
    EXPECT_NE(tunezelo({"show", dir.file("COPY")}).out.find("logo glyphs: 3\n"), std::string::npos);
}

TEST_F(Tunezelo, DocumentQuotingTheSlotsDoesNotMisleadIt) {
    std::string quoted = NameSlot + "\n" + OptionSlot + "\n";
    ASSERT_EQ(bind(quoted).exitCode, 0);
    RunResult run = tunezelo({"options", dir.file("COPY"), "/MONO"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string copy = fixture::readFile(dir.file("COPY"));
    EXPECT_EQ(copy.substr(OptionAt + 4, 25), padded("/MONO", 25));
    EXPECT_EQ(boundText(), NameSlot + "\r\n" + OptionSlot + "\r\n\x1a") << "the document is left as it was";
    run = tunezelo({"show", dir.file("COPY")});
    EXPECT_NE(run.out.find("name: COPY\n"), std::string::npos) << run.out << run.err;
}

// ---- Errors -----------------------------------------------------------------------------------

TEST_F(Tunezelo, ErrorsAreOneLineAndWriteNothing) {
    std::string doc = dir.file("doc.txt");
    std::string copy = dir.file("COPY");
    fixture::writeFile(doc, "a document\n");
    fixture::writeFile(dir.file("plain"), fixture::mzImage(1024));
    std::string twice = programImage();
    twice.replace(1500, NameSlot.size(), NameSlot);
    fixture::writeFile(dir.file("twice"), twice);
    fixture::writeFile(dir.file("bad.add"), "not a logo");
    fixture::writeFile(dir.file("bad.utf8"), "caf\xe9\n");
    std::string many;
    for (int i = 0; i <= 16000; ++i) many += "l\n";
    fixture::writeFile(dir.file("many.txt"), many);
    fixture::writeFile(dir.file("short.txt"), "#\n#\n");
    fixture::writeFile(dir.file("smiley.txt"), "\xe2\x98\xba\n");
    fixture::writeFile(dir.file("unordered"), programImage() + fixture::emptyLogoBlock() + fixture::le32(18) +
                                                  fixture::le16(1) + fixture::le32(1) + fixture::le32(-1) +
                                                  fixture::le32(-1) + "x\r\n\x1a");

    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const std::vector<std::string> bindDoc = {"bind", doc, "-o", copy, "--program", program};
    auto bindWith = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = bindDoc;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    const Case cases[] = {
        {"no command", {}},
        {"unknown command", {"frobnicate"}},
        {"missing document", {"bind", dir.file("none.txt"), "-o", copy, "--program", program}},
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
        {"options too long", bindWith({"--options", std::string(26, 'o')})},
        {"value making a second slot", bindWith({"--title", "<0>=<<ABCDEFGH>>"})},
        {"more than 16000 lines", {"bind", dir.file("many.txt"), "-o", copy, "--program", program}},
        {"unknown encoding", bindWith({"--encoding", "ebcdic"})},
        {"invalid forced UTF-8", {"bind", dir.file("bad.utf8"), "-o", copy, "--program", program, "--encoding", "utf-8"}},
        {"missing logo file", bindWith({"--logo", dir.file("none.add")})},
        {"logo file that is no logo block", bindWith({"--logo", dir.file("bad.add")})},
        {"copy over its own document", {"bind", doc, "-o", doc, "--program", program}},
        {"options without words", {"options", copy}},
        {"options on a missing copy", {"options", copy, "/MONO"}},
        {"options too long", {"options", program, std::string(26, 'o')}},
        {"show without copy", {"show"}},
        {"show on a missing copy", {"show", copy}},
        {"show on a damaged copy", {"show", program}},
        {"show on a copy with a damaged index", {"show", dir.file("unordered")}},
        {"logo with too few lines", {"logo", dir.file("short.txt"), "-o", dir.file("x.add")}},
        {"logo with bad codes", {"logo", dir.file("short.txt"), "-o", dir.file("x.add"), "--codes", "221,300"}},
        {"logo with six codes", {"logo", dir.file("short.txt"), "-o", dir.file("x.add"), "--codes", "1,2,3,4,5,6"}},
    };
    std::string programBefore = fixture::readFile(program);
    std::string docBefore = fixture::readFile(doc);
    std::set<std::string> entriesBefore = entrySet(dir);
    for (const Case& c : cases) {
        RunResult run = tunezelo(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.err.rfind("tunezelo: ", 0), 0u) << c.name << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(entrySet(dir),
                  entriesBefore)
            << c.name << ": a file was left behind or removed";
    }
    EXPECT_EQ(fixture::readFile(program), programBefore);
    EXPECT_EQ(fixture::readFile(doc), docBefore);
}

TEST_F(Tunezelo, PictureWiderThanItsCodesIsRefused) {
    std::string picture;
    for (int row = 0; row < 16; ++row) picture += (row == 3 ? std::string(17, '#') : "#") + "\n";
    fixture::writeFile(dir.file("wide.txt"), picture);
    RunResult run = tunezelo({"logo", dir.file("wide.txt"), "-o", dir.file("w.add"), "--codes", "1,2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("line 4"), std::string::npos) << run.err;
    EXPECT_FALSE(fixture::exists(dir.file("w.add")));
}

// ---- The built zelo -----------------------------------------------------------------------

TEST_F(Tunezelo, BindsTheZeloBesideItAndLeavesItsImageAsItWas) {
    ASSERT_TRUE(fixture::exists(ZeloProgram)) << "zelo is not built in " ZELO_BINARY_DIR;
    std::string zelo = fixture::readFile(ZeloProgram);
    fixture::writeFile(dir.file("doc.txt"), "hello\n");
    RunResult run = tunezelo({"bind", dir.file("doc.txt"), "-o", dir.file("hello"), "--title", "Greeting",
                              "--date", "12/31/99 23:59"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string copy = fixture::readFile(dir.file("hello"));
    ASSERT_GT(copy.size(), zelo.size());

    // Only the three rewritten fields differ inside the image.
    std::string expected = zelo;
    for (auto [slot, value] : {std::pair<std::string, std::string>{"<0>=<<GAZEBO01>>", "<0>=<<HELLO   >>"},
                               {"<1>=<<Text file viewer             >>>", "<1>=<<" + padded("Greeting", 30) + ">>"},
                               {"<2>=<<01/01/19 01:13>>", "<2>=<<12/31/99 23:59>>"}}) {
        size_t at = expected.find(slot);
        ASSERT_NE(at, std::string::npos) << slot;
        expected.replace(at, slot.size(), value);
    }
    EXPECT_TRUE(copy.compare(0, zelo.size(), expected) == 0) << "the image differs beyond its slots";
    EXPECT_EQ(copy.substr(zelo.size(), 6), fixture::emptyLogoBlock());

    // Bound again from the bound copy, the earlier document is left out.
    fixture::writeFile(dir.file("doc2.txt"), "bye\n");
    ASSERT_EQ(tunezelo({"bind", dir.file("doc2.txt"), "-o", dir.file("bye"), "--program", dir.file("hello"),
                        "--date", "12/31/99 23:59"}).exitCode, 0);
    std::string second = fixture::readFile(dir.file("bye"));
    EXPECT_EQ(second.size(), zelo.size() + 6 + 10 + 8 + 6);
    EXPECT_EQ(second.substr(second.size() - 6), "bye\r\n\x1a");
}

TEST_F(Tunezelo, ShowAndOptionsWorkOnZeloItself) {
    ASSERT_TRUE(fixture::exists(ZeloProgram)) << "zelo is not built in " ZELO_BINARY_DIR;
    RunResult run = tunezelo({"show", ZeloProgram});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "name: GAZEBO01\ntitle: Text file viewer             >\ndate: 01/01/19 01:13\n"
              "options: /-MONO /PLPT1: /DOS . ***\nlines: none\nwidest: none\ntext bytes: none\n"
              "logo glyphs: none\n");

    std::string copy = dir.file("zelo");
    fixture::writeFile(copy, fixture::readFile(ZeloProgram));
    ASSERT_EQ(tunezelo({"options", copy, "/MONO /DOS ."}).exitCode, 0);
    EXPECT_NE(tunezelo({"show", copy}).out.find("options: " + padded("/MONO /DOS .", 25) + "\n"), std::string::npos);
}

}  // namespace
