// The single-byte character sets, checked byte for byte against the C library's own tables,
// and the conversion block by block: whatever a block's border cuts, the text and the report
// are those of the whole input in one block. The rest of the conversion is pinned down through
// the binder's output (tools/).
#include "convert/convert.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelo {
namespace {

// The code point the C library reads `byte` as, or the byte's own number where the set
// leaves the byte undefined, as the conversion takes it.
uint32_t libraryCodePoint(const char* set, unsigned char byte) {
    iconv_t converter = ::iconv_open("UTF-32LE", set);
    if (converter == reinterpret_cast<iconv_t>(-1)) return UINT32_MAX;
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* from = &in;
    char* to = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    size_t result = ::iconv(converter, &from, &inLeft, &to, &outLeft);
    ::iconv_close(converter);
    if (result == static_cast<size_t>(-1)) return byte;
    return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
}

TEST(SingleByteSets, EveryByteIsTheCharacterTheLibraryReadsItAs) {
    struct Set {
        Encoding encoding;
        const char* name;
    };
    for (Set set :
         {Set{Encoding::Windows1252, "WINDOWS-1252"}, Set{Encoding::Latin1, "ISO-8859-1"}}) {
        for (int byte = 0; byte < 256; ++byte) {
            uint32_t expected = libraryCodePoint(set.name, static_cast<unsigned char>(byte));
            ASSERT_NE(expected, UINT32_MAX) << "the C library cannot read " << set.name;
            EXPECT_EQ(singleByteCodePoint(static_cast<unsigned char>(byte), set.encoding), expected)
                << set.name << " byte 0x" << std::hex << byte;
        }
    }
}

// The input converted with its blocks cut at `cuts` (offsets, ascending).
Conversion convertedInBlocks(const std::string& input, Encoding encoding,
                             const std::vector<size_t>& cuts, bool tracksSources = false) {
    Conversion cv;
    cv.encoding = encoding;
    cv.tracksSources = tracksSources;
    conversionStart(cv, 0);
    size_t from = 0;
    for (size_t cut : cuts) {
        conversionFeed(cv, input.data() + from, cut - from);
        from = cut;
    }
    conversionFeed(cv, input.data() + from, input.size() - from);
    conversionFinish(cv);
    return cv;
}

std::string reportText(const ConversionReport& report) {
    std::string text = "overstruck " + std::to_string(report.overstruckLines) + ", escapes " +
                       std::to_string(report.escapeSequences) + ", unmapped";
    for (const Unmapped& u : report.unmapped) {
        text += " U+" + std::to_string(u.codePoint) + " x" + std::to_string(u.count) + " on";
        for (int64_t line : u.firstLines) text += " " + std::to_string(line);
    }
    return text;
}

TEST(ConversionInBlocks, EveryCutGivesTheTextOfTheWholeInput) {
    struct Case {
        const char* name;
        std::string input, text;
        Encoding encoding = Encoding::Utf8;
    };
    // clang-format off
    const Case cases[] = {
        {"UTF-8 sequences", "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80!", "caf\x82 \xc4 ?!\r\n\x1a"},
        {"byte order mark", "\xef\xbb\xbfok", "ok\r\n\x1a"},
        {"CR LF pairs and a lone CR", "ab\r\ncd\re\r\n", "ab\r\ncd\r\ne\r\n\x1a"},
        {"escape sequences", "\x1b[01;34mdir\x1b[0m \x1b]0;title\a\x1b(Bx", "dir x\r\n\x1a"},
        {"a control sequence ending in ~", "a\x1b[3~b\x1b[15;2~c", "abc\r\n\x1a"},
        {"overstrike", "N\bNA\bAM\bME\bE _\bu\x1b[1m_\bl", "NAME ul\r\n\x1a"},
        {"accents composed", "e\xcc\x81te A\xcc\x8a", "\x82te \x8f\r\n\x1a"},
        {"overstrike by an accent", "A~\b\xcc\x88!", "\x8e!\r\n\x1a"},
        {"the character after a run overstruck by an accent", "abcA\xe4\xb8\xad\b\xcc\x8a!", "abc\x8f!\r\n\x1a"},
        {"tabs and the end mark", "a\tb\r\n\x1a", "a       b\r\n\x1a"},
        {"no sequence after all", "\x1b[12\n\x1bx", "\x1b[12\r\n\x1bx\r\n\x1a"},
        {"Windows-1252", "\x93q\x94 caf\xe9", "\"q\" caf\x82\r\n\x1a", Encoding::Windows1252},
        {"CP437 as it is", "\x1b[31m\xc4\b_\r\n", "\x1b[31m\xc4\b_\r\n\x1a", Encoding::Cp437},
    };
    // clang-format on
    for (const Case& c : cases) {
        Conversion whole = convertedInBlocks(c.input, c.encoding, {});
        EXPECT_EQ(whole.bound.text, c.text) << c.name;
        std::vector<size_t> everyByte;
        for (size_t at = 1; at < c.input.size(); ++at) {
            everyByte.push_back(at);
            Conversion cut = convertedInBlocks(c.input, c.encoding, {at});
            EXPECT_EQ(cut.bound.text, c.text) << c.name << ", cut at " << at;
            EXPECT_EQ(cut.bound.lineEnds, whole.bound.lineEnds) << c.name << ", cut at " << at;
            EXPECT_EQ(reportText(cut.report), reportText(whole.report))
                << c.name << ", cut at " << at;
        }
        Conversion bytewise = convertedInBlocks(c.input, c.encoding, everyByte);
        EXPECT_EQ(bytewise.bound.text, c.text) << c.name << ", a byte a block";
        EXPECT_EQ(reportText(bytewise.report), reportText(whole.report)) << c.name;
    }
}

// A line said to be the input's own is the input's bytes from where it says, however the
// blocks cut it; a line of plain bytes read whole is found so, one the conversion changed is not.
TEST(ConversionInBlocks, ALineThatIsTheInputsOwnSaysWhereItsBytesAre) {
    struct Case {
        std::string input;
        Encoding encoding;
        std::vector<int64_t> sources;  // uncut
    };
    // clang-format off
    const Case cases[] = {
        {"plain\ntab\there\ncaf\xc3\xa9\n\nlast\n", Encoding::Utf8, {-1, 0, -1, -1, 0, 22}},
        {"\xef\xbb\xbfmark\r\nx\x1b[0my\rlone\r\n", Encoding::Utf8, {-1, 3, -1, 16}},
        {"A\bAB\nab\x1a\x1a\ncd\n", Encoding::Utf8, {-1, -1, -1, 10}},
        {"caf\xe9\nplain\n", Encoding::Windows1252, {-1, -1, 5}},
        // The last bytes of the input wait for what may overstrike them: made, not copied.
        {"plain\nlast", Encoding::Utf8, {-1, 0, -1}},
        {"\xc4\xc4\nplain\r\n\x1b[0m", Encoding::Cp437, {-1, -1, 3, -1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Conversion whole = convertedInBlocks(c.input, c.encoding, {}, true);
        EXPECT_EQ(whole.bound.lineSources, c.sources) << c.input;
        for (size_t at = 0; at < c.input.size(); ++at) {
            Conversion cut = convertedInBlocks(c.input, c.encoding, {at}, true);
            const BoundText& bound = cut.bound;
            ASSERT_EQ(bound.lineSources.size(), bound.lineEnds.size());
            for (size_t line = 1; line < bound.lineEnds.size(); ++line) {
                if (bound.lineSources[line] < 0) continue;
                auto start = static_cast<size_t>(bound.lineEnds[line - 1] + 2 - 1);
                auto length =
                    static_cast<size_t>(bound.lineEnds[line] - bound.lineEnds[line - 1] - 2);
                EXPECT_EQ(c.input.substr(static_cast<size_t>(bound.lineSources[line]), length),
                          bound.text.substr(start, length))
                    << c.input << ", line " << line << ", cut at " << at;
            }
        }
    }
}

// Plain bytes are taken eight at a time: a tab, a line end or a sequence anywhere in a long
// run still ends it where it stands.
TEST(ConversionInBlocks, WhatEndsALongRunEndsItWhereItStands) {
    struct Ending {
        std::string input, bound;
    };
    const Ending endings[] = {
        {"\t", "        "}, {"\n", "\r\n"}, {"\xc3\xa9", "\x82"}, {"\x1b[m", ""}, {"\b_", ""}};
    for (size_t at = 1; at < 20; ++at) {
        for (const Ending& ending : endings) {
            std::string before(at, 'a'), after(19 - at, 'b');
            Conversion cv =
                convertedInBlocks(before + ending.input + after + "!", Encoding::Utf8, {});
            std::string bound = before + ending.bound + after + "!\r\n\x1a";
            if (ending.input == "\t")
                bound = before + std::string(8 - at % 8, ' ') + after + "!\r\n\x1a";
            EXPECT_EQ(cv.bound.text, bound) << "at " << at << ": " << ending.input;
        }
    }
}

TEST(ConversionInBlocks, ABytePastUtf8StopsARestartableConversionAtItsOffset) {
    for (size_t at = 1; at < 7; ++at) {
        Conversion cv;
        cv.restartable = true;
        conversionStart(cv, 0);
        const std::string input = "ab\xc3\xa9\xe2\x94x";  // the second sequence is cut short
        conversionFeed(cv, input.data(), at);
        conversionFeed(cv, input.data() + at, input.size() - at);
        conversionFinish(cv);
        EXPECT_TRUE(cv.notUtf8) << "cut at " << at;
        EXPECT_EQ(cv.error, "");
        EXPECT_EQ(cv.report.invalidAt, 4) << "cut at " << at;
    }
}

TEST(ConversionInBlocks, ALinePastTheLimitStopsItAndTheLinesBeforeAreKept) {
    struct Case {
        const char* name;
        std::string input;
        bool over;
        std::string text;
    };
    const Case cases[] = {
        {"as many lines as the limit", "a\nb\n", false, "a\r\nb\r\n\x1a"},
        {"and the end mark", "a\r\nb\r\n\x1a", false, "a\r\nb\r\n\x1a"},
        {"and a dropped sequence", "a\nb\n\x1b[0m", false, "a\r\nb\r\n\x1a"},
        {"a last line without an end", "a\nb\nc", true, "a\r\nb\r\n\x1a"},
        {"an empty line more", "a\nb\n\n", true, "a\r\nb\r\n\x1a"},
        {"a long run more", "a\nb\nccccccccc\nd\n", true, "a\r\nb\r\n\x1a"},
    };
    for (const Case& c : cases) {
        Conversion cv;
        cv.lineLimit = 2;
        conversionStart(cv, 0);
        conversionFeed(cv, c.input.data(), c.input.size());
        conversionFinish(cv);
        EXPECT_EQ(cv.overLines, c.over) << c.name;
        EXPECT_EQ(cv.bound.text, c.text) << c.name;
        EXPECT_EQ(cv.bound.lineEnds.size(), 3u) << c.name;
    }
}

}  // namespace
}  // namespace zelo
