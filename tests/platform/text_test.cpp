// The text and number operations: boundaries of the 1-based text operations, the upper-case
// table byte by byte, number <-> text conversion, and the bad arguments that end the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "platform/text.h"

namespace zelo {
namespace {

// Checks the text and number operations against fixed expected values, mostly from tables of cases
// that a loop compares one by one, so a failed row is reported by its label and the rest still
// run. Operations that return a new text are called while their table is being built; in-place
// edits run on a copy inside the loop. Calls with bad arguments end the process, so the last test
// wraps them in functions and runs them as death tests. Codes that a string literal cannot hold
// plainly, such as NUL and bytes above 7Fh, go in through a helper that appends them one at a
// time.
Text bytes(std::initializer_list<int> codes) {
    Text text;
    for (int c : codes) text.push_back(static_cast<char>(c));
    return text;
}

// One row for an operation that gives back a text. The result is already computed when the table
// is initialised, so an argument that ends the program must not appear in such a row.
struct CutCase {
    const char* what;
    Text result;
    Text expected;
};

// A count that reaches past the end is cut to what is left: from 3 for 5 in "ABC" gives just "C".
// A start past the end gives an empty text, while a start of 0 or a negative count is fatal and is
// tested in TextFatal.
TEST(TextCuts, SubtextTakeLeftTakeRight) {
    // clang-format off
    const CutCase cases[] = {
        {"SUBTEXT ABC from 3 for 5", SUBTEXT("ABC", 3, 5), "C"},
        {"SUBTEXT ABC from 4 for 1", SUBTEXT("ABC", 4, 1), ""},
        {"SUBTEXT ABC from 2 for 0", SUBTEXT("ABC", 2, 0), ""},
        {"SUBTEXT ABC from 2, the rest", SUBTEXT("ABC", 2), "BC"},
        {"SUBTEXT ABC from 1 for 2", SUBTEXT("ABC", 1, 2), "AB"},
        {"SUBTEXT of the empty text", SUBTEXT("", 1, 3), ""},
        {"SUBTEXT far beyond the end", SUBTEXT("ABC", 40000, 1), ""},
        {"SUBTEXT keeps NUL bytes", SUBTEXT(bytes({'A', 0, 'B'}), 2, 2), bytes({0, 'B'})},
        {"TAKELEFT ABC 5", TAKELEFT("ABC", 5), "ABC"},
        {"TAKELEFT ABC 2", TAKELEFT("ABC", 2), "AB"},
        {"TAKELEFT ABC 0", TAKELEFT("ABC", 0), ""},
        {"TAKERGHT ABC 2", TAKERGHT("ABC", 2), "BC"},
        {"TAKERGHT ABC 3", TAKERGHT("ABC", 3), "ABC"},
        {"TAKERGHT ABC 5", TAKERGHT("ABC", 5), "ABC"},
        {"TAKERGHT ABC 0", TAKERGHT("ABC", 0), ""},
    };
    // clang-format on
    for (const CutCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

// The answer counts from the beginning of the text, not from the start position: searching
// "ABCABC" for "BC" from 3 gives 5. An empty sought text is found at the start itself while that
// lies within the text, so "ABC" gives 3 from 3 but 0 from 4.
TEST(TextPos, FindsRunsFromStart) {
    struct Case {
        int32_t start;
        Text text, sought;
        int16_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {1, "ABCABC", "BC", 2},  {3, "ABCABC", "BC", 5},  {6, "ABCABC", "BC", 0},
        {7, "ABCABC", "BC", 0},  {1, "ABC", "", 1},       {3, "ABC", "", 3},
        {4, "ABC", "", 0},       {1, "", "", 0},          {1, "ABC", "abc", 0},
        {1, "ABC", "ABCD", 0},   {2, "ABC", "C", 3},      {1, bytes({0, 'x', 0}), bytes({0}), 1},
        {2, bytes({0, 'x', 0}), bytes({0}), 3},
        // An empty text answers 0 before its start is checked.
        {0, "", "A", 0},         {-5, "", "", 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(TEXTPOS(c.start, c.text, c.sought), c.expected)
            << "TEXTPOS(" << c.start << ", \"" << c.text << "\", \"" << c.sought << "\")";
    // Without a start the search begins at position 1.
    EXPECT_EQ(TEXTPOS("ABCABC", "CA"), 3);
    EXPECT_EQ(TEXTPOS("ABC", ""), 1);
}

// Equality is reported as -1, not 1, and inequality as 0, so callers must not compare the result
// with 1. Nothing is folded or trimmed: case, a trailing blank or a trailing NUL each make the
// texts differ.
TEST(TextCompare, SameTextIsLengthAndBytes) {
    EXPECT_EQ(SAMETEXT("ABC", "ABC"), -1);
    EXPECT_EQ(SAMETEXT("", ""), -1);
    EXPECT_EQ(SAMETEXT("ABC", "abc"), 0);
    EXPECT_EQ(SAMETEXT("ABC", "ABC "), 0);
    EXPECT_EQ(SAMETEXT(bytes({'A', 0}), "A"), 0);
}

// The limit is inclusive: MaxTextLength - 1 characters plus one more still succeed. One character
// beyond that is fatal, as TextFatal checks.
TEST(TextConcat, LimitIsMaxTextLength) {
    EXPECT_EQ(CONCAT("AB", "CD"), "ABCD");
    Text nearlyFull(MaxTextLength - 1, 'x');
    EXPECT_EQ(CONCAT(nearlyFull, "y").size(), static_cast<size_t>(MaxTextLength));
}

// ---- Upper case -----------------------------------------------------------------------------

TEST(UpperText, WholeTableByteByByte) {
    // The 32 pairs written out independently of the implementation's table.
    std::map<int, int> pairs = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
        {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
        {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
        {0x97, 0xEB}, {0x98, 'Y'},  {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
        {0xA3, 0xE9}, {0xA4, 0xA5}, {0xA6, 'A'},  {0xA7, 'O'},  {0xC6, 0xC7}, {0xE4, 0xE5},
        {0xE7, 0xE8}, {0xEC, 0xED},
    };
    // A map drops a repeated key silently, so a mistyped duplicate in the list above would shrink
    // it and leave a byte unchecked.
    ASSERT_EQ(pairs.size(), 32u);
    Text all;
    // Byte b sits at index b, so upper[b] below is the conversion of exactly that byte.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    Text upper = UPPERTXT(all);
    // An assertion that stops the test, because the loop indexes all 256 places of the result.
    ASSERT_EQ(upper.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        // Unlisted bytes must come back unchanged; the two lines below replace this default for a
        // to z and for the listed pairs.
        int expected = b;
        if (b >= 'a' && b <= 'z') expected = b - 'a' + 'A';
        if (pairs.count(b)) expected = pairs[b];
        // The cast matters where char is signed: 9Ah would otherwise compare as -102 instead of
        // 154.
        EXPECT_EQ(static_cast<uint8_t>(upper[b]), expected) << "byte " << std::hex << b;
        EXPECT_EQ(upperByte(static_cast<uint8_t>(b)), expected) << "upperByte " << std::hex << b;
    }
}

// E1h has no pair in the table and must stay as it is, while 98h becomes the plain ASCII letter Y.
TEST(UpperText, AccentedLettersAndPlainOnes) {
    EXPECT_EQ(UPPERTXT(bytes({0xE1})), bytes({0xE1}));
    EXPECT_EQ(UPPERTXT(bytes({0x84, 0x94, 0x81})), bytes({0x8E, 0x99, 0x9A}));
    EXPECT_EQ(UPPERTXT(bytes({0x98})), "Y");
    EXPECT_EQ(UPPERTXT("abc"), "ABC");
    // The characters @ [ ` { are the direct neighbours of the two letter ranges, so a range that
    // is one too wide at either end shows up here.
    EXPECT_EQ(UPPERTXT("Zz {}[]@`"), "ZZ {}[]@`");
}

// Every byte that ends a run of plain bytes, at every place of the first two words and past them:
// a word at a time must stop exactly where the byte-by-byte look would, borrows included.
TEST(PlainBytes, EndAtTheFirstByteOutside20hTo7Eh) {
    // 1Fh and 7Fh lie directly outside the plain range 20h to 7Eh; 80h, C3h and FFh have the high
    // bit set.
    const unsigned char enders[] = {0x00, 0x09, 0x1B, 0x1F, 0x7F, 0x80, 0xC3, 0xFF};
    for (unsigned char ender : enders) {
        for (size_t at = 0; at < 36; ++at) {
            Text run(40, 'a');
            run[at] = static_cast<char>(ender);
            // The second ender directly after the first must not draw the answer to itself: the
            // count has to be at, not at + 1.
            if (at + 1 < run.size()) run[at + 1] = static_cast<char>(0x1F);  // a borrow below it
            EXPECT_EQ(plainBytes(run.data(), run.size()), at) << int{ender} << " at " << at;
            // The size passed in ends just before the ender, so the count must stop because the
            // room is used up; for at = 0 it is 0.
            EXPECT_EQ(plainBytes(run.data(), at), at) << "room ends before it";
        }
    }
    const Text edges = " ~ ~ ~ ~ ~ ~ ~ ~ ~";  // 20h and 7Eh are plain
    EXPECT_EQ(plainBytes(edges.data(), edges.size()), edges.size());
    EXPECT_EQ(plainBytes("", 0), 0u);
}

// ---- Blanks and in-place edits --------------------------------------------------------------

TEST(TextStrip, OnlyByte32IsABlank) {
    // clang-format off
    const CutCase cases[] = {
        {"STRIPR AB and two blanks", STRIPR("AB  "), "AB"},
        {"STRIPR keeps leading blanks", STRIPR("  AB  "), "  AB"},
        {"STRIPR keeps a trailing tab", STRIPR("AB\t"), "AB\t"},
        {"STRIPL keeps a leading tab", STRIPL("\tAB"), "\tAB"},
        {"STRIPL two blanks", STRIPL("  AB "), "AB "},
        {"STRIPL three blanks", STRIPL("   "), ""},
        {"STRIPR three blanks", STRIPR("   "), ""},
        {"STRIPL empty", STRIPL(""), ""},
        {"STRIPR keeps NUL", STRIPR(bytes({'A', 0, ' '})), bytes({'A', 0})},
    };
    // clang-format on
    for (const CutCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

// The number of characters replaced is the smallest of the count, the length of the source and the
// room up to the end. For "ABCD" from 3 for 5 with "XYZ" the room is 2, so only X and Y go in,
// giving "ABXY".
TEST(TextEdit, PutMidNeverChangesLength) {
    struct Case {
        Text text;
        int32_t start, count;
        Text source, expected;
    };
    // clang-format off
    const Case cases[] = {
        {"ABCD", 3, 5, "XYZ", "ABXY"}, {"ABCD", 1, 2, "XYZ", "XYCD"},
        {"ABCD", 2, 5, "X", "AXCD"},   {"ABCD", 4, 1, "XYZ", "ABCX"},
        {"ABCD", 2, 0, "XYZ", "ABCD"}, {"ABCD", 1, 4, "", "ABCD"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The edit happens in place, so it works on a copy; the row is const and its original text
        // is needed for the message.
        Text text = c.text;
        PUTMID(text, c.start, c.count, c.source);
        EXPECT_EQ(text, c.expected)
            << "PUTMID(" << c.text << ", " << c.start << ", " << c.count << ", " << c.source << ")";
    }
}

// Deleting closes the gap and adds a blank at the end; inserting puts a blank at the position and
// pushes the last character out, so "ABCD" at 2 becomes "ACD " or "A BC" and keeps its length.
// Positions outside the text leave it unchanged, unlike PUTMID, where they are fatal.
TEST(TextEdit, DeleteInsertReverseInPlace) {
    struct Case {
        const char* what;
        Text text;
        int32_t position;
        Text expected;
    };
    // clang-format off
    const Case deletes[] = {
        {"STRDEL 2", "ABCD", 2, "ACD "}, {"STRDEL 4", "ABCD", 4, "ABC "},
        {"STRDEL 1", "ABCD", 1, "BCD "}, {"STRDEL 0", "ABCD", 0, "ABCD"},
        {"STRDEL 5", "ABCD", 5, "ABCD"}, {"STRDEL -1", "ABCD", -1, "ABCD"},
        {"STRDEL empty", "", 1, ""},
    };
    // clang-format on
    for (const Case& c : deletes) {
        Text text = c.text;
        STRDEL(text, c.position);
        EXPECT_EQ(text, c.expected) << c.what;
    }
    // clang-format off
    const Case inserts[] = {
        {"STRINS 2", "ABCD", 2, "A BC"}, {"STRINS 4", "ABCD", 4, "ABC "},
        {"STRINS 1", "ABCD", 1, " ABC"}, {"STRINS 0", "ABCD", 0, "ABCD"},
        {"STRINS 5", "ABCD", 5, "ABCD"}, {"STRINS -1", "ABCD", -1, "ABCD"},
    };
    // clang-format on
    for (const Case& c : inserts) {
        Text text = c.text;
        STRINS(text, c.position);
        EXPECT_EQ(text, c.expected) << c.what;
    }
    // In these rows the result field holds the input text, which the loop copies and reverses
    // before comparing.
    const CutCase reverses[] = {
        {"ABCD", "ABCD", "DCBA"}, {"ABC", "ABC", "CBA"}, {"A", "A", "A"}, {"empty", "", ""}};
    for (const CutCase& c : reverses) {
        Text text = c.result;
        STRREV(text);
        EXPECT_EQ(text, c.expected) << "STRREV " << c.what;
    }
}

TEST(TextMake, BlanksRepeatCharCode) {
    // clang-format off
    const CutCase cases[] = {
        {"BLANKS 3", BLANKS(3), "   "},
        {"BLANKS 0", BLANKS(0), ""},
        {"REPEATCH code", REPEATCH(3, 65), "AAA"},
        {"REPEATCH code 0", REPEATCH(2, 0), bytes({0, 0})},
        {"REPEATCH code 255", REPEATCH(1, 255), bytes({255})},
        {"REPEATCH first char", REPEATCH(2, "xyz"), "xx"},
        {"REPEATCH high char", REPEATCH(2, bytes({0xC4})), bytes({0xC4, 0xC4})},
        {"REPEATCH 0 times", REPEATCH(0, "x"), ""},
        {"CHARTEXT 0", CHARTEXT(0), bytes({0})},
        {"CHARTEXT 255", CHARTEXT(255), bytes({255})},
    };
    // clang-format on
    for (const CutCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    // The longest permitted text must still be made; one blank more is fatal.
    EXPECT_EQ(BLANKS(MaxTextLength).size(), static_cast<size_t>(MaxTextLength));
    EXPECT_EQ(CHARCODE("A"), 65);
    // Only the first character counts, and further ones are ignored.
    EXPECT_EQ(CHARCODE("AB"), 65);
    EXPECT_EQ(CHARCODE(bytes({0})), 0);
    // The code is read as an unsigned byte, so FFh gives 255 and not -1.
    EXPECT_EQ(CHARCODE(bytes({0xFF})), 255);
}

// ---- Numbers --------------------------------------------------------------------------------

TEST(NumText, BlankOrMinusThenDigits) {
    // The first place belongs to the sign: a minus, or a blank for zero and positive numbers.
    // INT32_MIN is the edge case, since its positive value does not fit in 32 bits.
    struct Case {
        int32_t n;
        Text expected;
    };
    // clang-format off
    const Case cases[] = {
        {0, " 0"},           {42, " 42"},
        {-7, "-7"},          {-32768, "-32768"},
        {32767, " 32767"},   {100000, " 100000"},
        {INT32_MAX, " 2147483647"}, {INT32_MIN, "-2147483648"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(NUMTEXT(c.n), c.expected) << "NUMTEXT(" << c.n << ")";
}

// Reading stops at the first character that cannot continue the number, and what was read so far
// counts: "1.5.5" gives 1.5, and "1E+" gives 1 because its exponent has no digits. Tabs and line
// feeds before the number are skipped, a carriage return is not. A bare & means octal, so "&17" is
// 1 * 8 + 7 = 15, and "&HFFFF" is 65535, not -1.
TEST(TextNum, ReadsTheNumberAtTheStart) {
    struct Case {
        Text text;
        double expected;
    };
    // clang-format off
    const Case cases[] = {
        {"  12X", 12},        {"X12", 0},          {"-3.5", -3.5},       {"&H1F", 31},
        {"1E2", 100},         {"", 0},             {"   ", 0},           {"\t\n 7", 7},
        {"\r7", 0},           {"+5", 5},           {"-", 0},             {".", 0},
        {".5", 0.5},          {"5.", 5},           {"1.5.5", 1.5},       {"- 5", 0},
        {"1d3", 1000},        {"1D-2", 0.01},      {"2e+3", 2000},       {"1E", 1},
        {"1E+", 1},           {"1Ex", 1},          {"12 3", 12},         {"/25", 0},
        {"&h1f", 31},         {"&HFFFF", 65535},   {"&H", 0},            {"&HG", 0},
        {"&O17", 15},         {"&o17", 15},        {"&17", 15},          {"&8", 0},
        {"&O8", 0},           {"&", 0},            {"-&H10", 0},         {"007", 7},
        {"1E999", std::numeric_limits<double>::infinity()},
        {"-1E999", -std::numeric_limits<double>::infinity()},
        {"1E-999", 0},        {"1E0000000000000000000000000000002", 100},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(TEXTNUM(c.text), c.expected) << "TEXTNUM(\"" << c.text << "\")";
    // 0.0 and -0.0 compare equal, so the table could not tell them apart; only the sign bit does.
    EXPECT_FALSE(std::signbit(TEXTNUM("-0"))) << "TEXTNUM(\"-0\") is a plain 0";
}

TEST(TextNum, LooksAtOnly128CharactersAfterTheBlanks) {
    // 1 and 130 zeros: only 1 and 127 zeros are within reach.
    Text longNumber = "   1" + Text(130, '0');
    // The three blanks do not use up the reach: the 1 and 127 zeros make 128 characters, hence
    // 1e127.
    EXPECT_DOUBLE_EQ(TEXTNUM(longNumber), 1e127);
    Text exponentOutOfReach = "1" + Text(126, '0') + "E5";
    // The 1 and 126 zeros fill 127 places and E is the 128th, so the 5 is not seen and the
    // exponent without digits is ignored.
    EXPECT_DOUBLE_EQ(TEXTNUM(exponentOutOfReach), 1e126);
    Text exponentInReach = "1" + Text(125, '0') + "E5";
    // With one zero fewer the 5 is the 128th character, and 1e125 times 1e5 gives 1e130.
    EXPECT_DOUBLE_EQ(TEXTNUM(exponentInReach), 1e130);
}

TEST(TextNum, RoundHalfEven) {
    struct Case {
        double value, expected;
    };
    // clang-format off
    const Case cases[] = {
        {2.5, 2},   {3.5, 4},    {-2.5, -2}, {-3.5, -4}, {0.5, 0},  {1.5, 2},
        {2.4, 2},   {2.6, 3},    {-2.6, -3}, {-0.4, 0},  {7, 7},    {25, 25},
        {32767.5, 32768},        {65536.5, 65536},
        {-0.5, 0},  {-1.5, -2},  {-7, -7},
        {4503599627370495.5, 4503599627370496.0},   // the last halves below 2^52
        {-4503599627370494.5, -4503599627370494.0},
        {9007199254740993.0, 9007199254740992.0},   // whole beyond 2^53
        {1e300, 1e300},          {-1e300, -1e300},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.expected) << "roundHalfEven(" << c.value << ")";
    EXPECT_EQ(roundHalfEven(TEXTNUM("2.5")), 2);
    EXPECT_EQ(roundHalfEven(TEXTNUM("3.5")), 4);
}

// The lowest byte comes first: 34h 12h is 52 + 18 * 256 = 4660. The top bit of the last byte read
// is the sign, and bytes beyond the second or fourth are ignored.
TEST(TextNum, BytesAreLittleEndianSigned) {
    EXPECT_EQ(BYTES2I(bytes({0x34, 0x12})), 4660);
    EXPECT_EQ(BYTES2I(bytes({0xFF, 0xFF})), -1);
    EXPECT_EQ(BYTES2I(bytes({0x00, 0x80})), -32768);
    EXPECT_EQ(BYTES2I(bytes({0xFF, 0x7F, 0x55})), 32767);
    EXPECT_EQ(BYTES4I(bytes({0x01, 0x00, 0x01, 0x00})), 65537);
    EXPECT_EQ(BYTES4I(bytes({0xFF, 0xFF, 0xFF, 0xFF})), -1);
    EXPECT_EQ(BYTES4I(bytes({0x00, 0x00, 0x00, 0x80})), INT32_MIN);
    EXPECT_EQ(BYTES4I(bytes({0x78, 0x56, 0x34, 0x12, 0x99})), 0x12345678);
}

TEST(FreeSpace, GivesTheLargestReadWindow) {
    // The window reaches its upper bound of 25000 only if FREESPC gives at least 37000.
    int32_t window = std::clamp(FREESPC() - 12000, 6000, 25000);
    EXPECT_EQ(window, 25000);
}

// ---- Bad arguments end the program ----------------------------------------------------------

TEST(TextFatal, BadArgumentsAreIllegalFunctionCalls) {
    // The call is stored as a function so that building the table does not run it. EXPECT_EXIT
    // later runs it in a child process and expects exit code 255 and the message on standard
    // error, so the loop can go on to the next row.
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // PUTMID edits its first argument in place, so these rows need named variables, captured by
    // reference; they must outlive the loop that makes the calls.
    Text abcd = "ABCD";
    Text empty;
    // clang-format off
    const Case cases[] = {
        {"SUBTEXT from 0", [] { SUBTEXT("ABC", 0, 1); }},
        {"SUBTEXT negative count", [] { SUBTEXT("ABC", 1, -1); }},
        {"TAKELEFT negative", [] { TAKELEFT("ABC", -1); }},
        {"TAKERGHT negative", [] { TAKERGHT("ABC", -1); }},
        {"TEXTPOS from 0", [] { TEXTPOS(0, "ABC", "B"); }},
        {"PUTMID from 0", [&] { PUTMID(abcd, 0, 1, "X"); }},
        {"PUTMID beyond the end", [&] { PUTMID(abcd, 5, 1, "X"); }},
        {"PUTMID negative count", [&] { PUTMID(abcd, 1, -1, "X"); }},
        {"PUTMID on the empty text", [&] { PUTMID(empty, 1, 1, "X"); }},
        {"BLANKS negative", [] { BLANKS(-1); }},
        {"BLANKS above the text limit", [] { BLANKS(MaxTextLength + 1); }},
        {"REPEATCH negative", [] { REPEATCH(-1, 65); }},
        {"REPEATCH empty character", [] { REPEATCH(3, Text()); }},
        {"REPEATCH code 256", [] { REPEATCH(1, 256); }},
        {"CHARTEXT 256", [] { CHARTEXT(256); }},
        {"CHARTEXT -1", [] { CHARTEXT(-1); }},
        {"CHARCODE empty", [] { CHARCODE(""); }},
        {"BYTES2I of 1 byte", [] { BYTES2I("A"); }},
        {"BYTES4I of 3 bytes", [] { BYTES4I("ABC"); }},
        {"CONCAT above the limit", [] { CONCAT(Text(MaxTextLength, 'x'), "y"); }},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EXIT(c.call(), testing::ExitedWithCode(255), "Illegal function call") << c.what;
}

}  // namespace
}  // namespace zelo
