// Cursor output with no terminal to show it: PUTTEXT and PUTLINE reach standard output as
// UTF-8 lines, every code by its glyph, 10 and 13 as line ends, 9 as blanks to the next tab
// stop, and the bell and the cursor movements left out. No byte ever reaches it raw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace zelo {
namespace {

// What the calls wrote to standard output, caught in a pipe.
template <typename Calls>
std::string standardOutputOf(Calls calls) {
    std::fflush(stdout);
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    int saved = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    calls();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(ends[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(got));
    ::close(ends[0]);
    return out;
}

class LineOutput : public ::testing::Test {
protected:
    void SetUp() override { terminal.plainOutput = true; }
    void TearDown() override { terminal.plainOutput = false; }
};

// Each case ends its line, so the next one starts in column 1.
TEST_F(LineOutput, EachCodeAsItsGlyphOrItsLineControl) {
    struct Case {
        const char* name;
        std::string text;
        std::string out;
    };
    // clang-format off
    const Case cases[] = {
        {"plain text", "plain", "plain\n"},
        {"tab to column 9", "a\tb", "a       b\n"},
        {"tab from column 9 to 17", "12345678\tx", "12345678        x\n"},
        {"escape sequence as glyphs", "\x1b[31mred", "←[31mred\n"},
        {"glyphs of both halves", "\x01\x08\x7f\xb3\xe9", "☺◘⌂│Θ\n"},
        {"NUL as a blank", std::string("\0x", 2), " x\n"},
        {"bell, home, clear and cursor moves left out", "\x07\x0b\x0c\x1c\x1d\x1e\x1fz", "z\n"},
        {"CR and LF each end a line", "one\rtwo\nthree", "one\ntwo\nthree\n"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(standardOutputOf([&] { PUTLINE(c.text); }), c.out) << c.name;
}

TEST_F(LineOutput, TabStopsCountFromTheLineStartAcrossCalls) {
    std::string out = standardOutputOf([] {
        PUTTEXT("abc");
        PUTLINE("\tx");
        PUTTEXT("\t");
        PUTLINE("y");
    });
    EXPECT_EQ(out, "abc     x\n        y\n");
}

TEST(LineOutputOff, WithATerminalNothingGoesToStandardOutput) {
    ASSERT_FALSE(terminal.plainOutput);
    EXPECT_EQ(standardOutputOf([] { PUTLINE("shown on the screen only"); }), "");
}

}  // namespace
}  // namespace zelo
