// Template output: the program's own templates filled as they must print, the field rules
// (text fields cut and padded, number fields right-aligned or "%" and the whole number), the
// template taken again, the two fatal errors, and FMTOUT's writing on the screen model.
#include <gtest/gtest.h>

#include "platform/screen.h"
#include "platform/text.h"

namespace zelo {
namespace {

// Compares what formatTemplate returns with the complete expected text, then checks that FMTOUT
// places such text on the screen model at the cursor. A text field is a pair of backslashes with
// nothing but blanks between, and both count towards its width; a number field is a run of #
// signs. The formatting tests need no preparation, while the screen tests work on one global
// screen, which their fixture resets and rowText reads back.
const Text MarkTemplate = "Current line range marked:      ##### to #####";
const Text StatusTemplate =
    "==\\                           \\ \\            \\ Line #####:##### Col ####:####===";
// Two backslashes around 78 blanks make one text field of 80 columns, a full screen row.
const Text PromptFormat = "\\" + Text(78, ' ') + "\\";

// Shared by the formatting tests; values are consumed from left to right, one for each field.
struct Case {
    const char* what;
    Text templ;
    std::vector<FmtValue> values;
    Text expected;
};

TEST(FormatTemplate, TheProgramsTemplates) {
    // A hundred letters for a field of 80, so the last twenty must be cut.
    Text message100;
    for (int i = 0; i < 100; ++i) message100.push_back(static_cast<char>('A' + i % 26));
    // clang-format off
    const Case cases[] = {
        {"marked range", MarkTemplate, {12, 345},
         "Current line range marked:" + Text(9, ' ') + "12 to " + Text(2, ' ') + "345"},
        {"prompt row, long message", PromptFormat, {message100}, message100.substr(0, 80)},
        {"prompt row, OK", PromptFormat, {Text("OK")}, "OK" + Text(78, ' ')},
        {"prompt row, one blank", PromptFormat, {Text(" ")}, Text(80, ' ')},
        {"status line",
         StatusTemplate,
         {Text("ZELO Manual"), Text("12/22/26 12:00"), 1, 1234, 1, 79},
         "==ZELO Manual" + Text(18, ' ') + " 12/22/26 12:00 Line     1: 1234 Col    1:  79==="},
        {"status line, title cut to 29 and the widest line too wide",
         StatusTemplate,
         {Text("The built-in document's title>"), Text("01/02/03 04:05 extra"), 16000, 16000,
          120, 10000},
         "==The built-in document's title 01/02/03 04:05 Line 16000:16000 Col  120:%10000==="},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(formatTemplate(c.templ, c.values), c.expected) << c.what;
    EXPECT_EQ(StatusTemplate.size(), 80u);
    // Index 4 is the plain status line, so its place in the table matters. The case after it comes
    // out at 82 characters, because 10000 in a four-wide field grows to the six of "%10000".
    EXPECT_EQ(formatTemplate(StatusTemplate, cases[4].values).size(), 80u);
}

// Text that is too long is cut, but a number never loses digits: 123456 in five places prints as
// "%123456". The minus sign takes a place too, so -12 fits four places and overflows two. A
// backslash that does not open a complete field prints as itself.
TEST(FormatTemplate, FieldRules) {
    // clang-format off
    const Case cases[] = {
        {"number too wide", "#####", {123456}, "%123456"},
        {"number that just fits", "#####", {12345}, "12345"},
        {"zero", "###", {0}, "  0"},
        {"negative", "####", {-12}, " -12"},
        {"negative too wide", "##", {-12}, "%-12"},
        {"long value", "#######", {1000000}, "1000000"},
        {"two-wide text field", "[\\\\]", {Text("xyz")}, "[xy]"},
        {"text shorter than its field", "\\  \\|", {Text("a")}, "a   |"},
        {"empty text", "\\  \\|", {Text()}, "    |"},
        {"text keeps its bytes", "\\  \\", {Text("a\0b", 3)}, Text("a\0b ", 4)},
        {"backslash before a letter is literal", "\\x\\ \\", {Text("ab")}, "\\xab "},
        {"unclosed backslash is literal", "# \\  ", {7}, "7 \\  "},
        {"lone backslash at the end", "#\\", {7}, "7\\"},
        {"other characters are literal", "!&_+-*$^,.## ok", {5}, "!&_+-*$^,. 5 ok"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(formatTemplate(c.templ, c.values), c.expected) << c.what;
}

// Literals are printed up to the next field that has no value. With "a # b # c" and three values
// the first pass gives "a 1 b 2 c", the second "a 3 b " and stops there. No values at all print
// nothing, not even the leading literals.
TEST(FormatTemplate, LiteralsComeWithTheValues) {
    // clang-format off
    const Case cases[] = {
        {"more values than fields: the template starts again", "<##>", {1, 2, 3},
         "< 1>< 2>< 3>"},
        {"again with leading and trailing literals", "a # b # c", {1, 2, 3},
         "a 1 b 2 ca 3 b "},
        {"fewer values than fields: output stops after the next literals", "x # y # z", {4},
         "x 4 y "},
        {"mixed kinds again", "\\ \\=#;", {Text("ab"), 1, Text("c"), 22}, "ab =1;c  =%22;"},
        {"no values", "Line ###", {}, ""},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(formatTemplate(c.templ, c.values), c.expected) << c.what;
}

TEST(FormatTemplate, WrongKindIsTypeMismatch) {
    EXPECT_EXIT(formatTemplate("#####", {Text("12")}), testing::ExitedWithCode(255),
                "Type mismatch");
    EXPECT_EXIT(formatTemplate(PromptFormat, {12}), testing::ExitedWithCode(255), "Type mismatch");
    // The first three values suit their fields; the fourth is a text where a number belongs, so
    // the kind is checked for each value and not just the first.
    EXPECT_EXIT(formatTemplate(StatusTemplate, {Text("t"), Text("d"), 1, Text("x")}),
                testing::ExitedWithCode(255), "Type mismatch");
}

TEST(FormatTemplate, NoFieldIsIllegalFunctionCall) {
    // Starting such a template again would never use up the value, so it has to be refused. A lone
    // backslash, or a pair with a letter between, does not count as a field.
    for (const Text& templ : {Text("no fields here"), Text(), Text("\\x\\"), Text("\\ ")})
        EXPECT_EXIT(formatTemplate(templ, {1}), testing::ExitedWithCode(255),
                    "Illegal function call")
            << "template \"" << templ << "\"";
}

// ---- On the screen model --------------------------------------------------------------------

Text rowText(int row, int fromColumn, int count) {
    // Rows and columns count from 1 as in SETCURS, the cells from 0.
    Text text;
    for (int column = fromColumn; column < fromColumn + count; ++column)
        text.push_back(static_cast<char>(screen.cells[row - 1][column - 1].ch));
    return text;
}

class FmtoutScreen : public testing::Test {
protected:
    // The screen outlives each test, so size, colour and contents are put back to a known state.
    void SetUp() override {
        SETROWS(25);
        SETCOLOR(7, 0);
        CLRSCRN();
    }
};

TEST_F(FmtoutScreen, WritesAtTheCursorInTheCurrentColour) {
    // Foreground 15 on background 1 gives the attribute 1 * 16 + 15 = 0x1F expected below, also on
    // the blanks that pad the field.
    SETCOLOR(15, 1);
    SETCURS(25, 1);
    FMTOUT(PromptFormat, {Text("String \"x\" not found")}, false);
    Text expected = "String \"x\" not found";
    expected.resize(80, ' ');
    EXPECT_EQ(rowText(25, 1, 80), expected);
    for (int column = 1; column <= 80; ++column)
        EXPECT_EQ(screen.cells[24][column - 1].attr, 0x1F) << "column " << column;
    // The row is filled to column 80 and nothing scrolled: row 24 stays blank.
    EXPECT_EQ(rowText(24, 1, 80), Text(80, ' '));
    EXPECT_EQ(screen.cursorRow, 25);
    // The cursor waits after the last column instead of wrapping at once; a wrap in row 25 would
    // scroll the screen.
    EXPECT_TRUE(screen.wrapPending);
}

TEST_F(FmtoutScreen, LineEndMovesToTheNextRow) {
    SETCURS(3, 5);
    FMTOUT(MarkTemplate, {12, 345}, true);
    // The filled text is as long as its template, since both numbers fit their fields.
    EXPECT_EQ(rowText(3, 5, static_cast<int>(MarkTemplate.size())),
              "Current line range marked:" + Text(9, ' ') + "12 to " + Text(2, ' ') + "345");
    EXPECT_EQ(screen.cursorRow, 4);
    EXPECT_EQ(screen.cursorColumn, 1);

    // Goes on where the line end left the cursor: eight characters from column 1 leave it in
    // column 9 of the same row.
    FMTOUT("Col ####", {42}, false);
    EXPECT_EQ(rowText(4, 1, 8), "Col   42");
    EXPECT_EQ(screen.cursorRow, 4);
    EXPECT_EQ(screen.cursorColumn, 9);
}

}  // namespace
}  // namespace zelo
