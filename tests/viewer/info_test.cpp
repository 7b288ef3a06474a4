// The information screen line for line on the screen model, and WAITKEY: the keys thrown away
// first, a click as "X", a key ending the wait, the limit on the clock moved forward, and on a
// terminal a wait that goes to sleep only once it has seen the clicks already counted.
#include "viewer/info.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../fixtures/golden.h"
#include "../fixtures/screen_rows.h"
#include "dialogs/waitkey.h"
#include "document/boundcopy.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shared/texts.h"
#include "shared/viewstate.h"

namespace zelo {
namespace {

using fixture::rowText;

const std::vector<std::string> keyLines = fixture::goldenRows("help_keys.txt");

class InfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        SETROWS(25);
        viewState = ViewState{};
        mouse = MouseState{};
        dosMapping.clockOffset = 0;
        screen.pendingKeys.clear();
        quoteText = "\"";
        logoText.clear();
        SETCOLOR(15, 0);
    }

    // The screen ends with a click, so no test waits for the clock.
    void showInfo() {
        viewState.mouseButtons = 2;
        mouse.leftPresses = 1;
        INFOSCR();
        EXPECT_EQ(mouse.leftPresses, 0) << "the click ended the screen";
    }
};

TEST_F(InfoTest, ScreenLineForLine) {
    logoText = " \xdd\xde ";
    ViewState before = viewState;
    showInfo();
    std::vector<std::string> expected = {
        "Text viewer written by Dorrow,  \xdd\xde  Quillon Software."};
    expected.insert(expected.end(), keyLines.begin(), keyLines.end());
    expected.insert(expected.end(),
                    {"", "No lines are marked at this point.", "No search word in the queue.",
                     "Press a key to return to document"});
    for (size_t i = 0; i < expected.size(); ++i) {
        auto row = static_cast<int16_t>(i + 1);
        EXPECT_EQ(rowText(row), expected[i]) << "row " << row;
        for (int16_t column = 1; column <= ScreenColumns; ++column)
            ASSERT_EQ(SCRATTR(row, column), 0x0F) << "row " << row << " column " << column;
    }
    for (auto row = static_cast<int16_t>(expected.size() + 1); row <= 25; ++row)
        EXPECT_EQ(rowText(row), "") << "row " << row;
    EXPECT_EQ(viewState.topLine, before.topLine);
    EXPECT_EQ(viewState.markStart, before.markStart);
}

TEST_F(InfoTest, CreditMarkAndSearchLines) {
    struct Case {
        const char* what;
        int16_t textRows;
        std::string logo;
        int16_t markStart, markEnd;
        std::string searchText;
        int16_t foundLine;
        std::vector<std::string> lines;  // row 1, then the rows after the key lines' blank row
    };
    // clang-format off
    const Case cases[] = {
        {"no logo: two blanks after the comma", 20, "", 0, 0, "", 0,
         {"Text viewer written by Dorrow,  Quillon Software.", "No lines are marked at this point.",
          "No search word in the queue."}},
        {"43 rows: never the logo", 38, " \xdd ", 12, 345, "", 0,
         {"Text viewer written by Dorrow, Quillon Software.",
          "Current line range marked:         12 to   345", "No search word in the queue."}},
        {"one marked line shows its number twice", 20, "", 7, 7, "FOX", 123,
         {"Text viewer written by Dorrow,  Quillon Software.",
          "Current line range marked:          7 to     7",
          "Last search text was \"FOX\", found at line 123",
          "  Pressing F3 will search for next occurrence of it, F9 for prior.",
          "Press a key to return to document"}},
        {"the largest numbers fill their fields", 45, "", 1, 16000, "A B", 1,
         {"Text viewer written by Dorrow, Quillon Software.",
          "Current line range marked:          1 to 16000",
          "Last search text was \"A B\", found at line 1"}},
        {"a new search that missed claims no find", 20, "", 0, 0, "FOX", 0,
         {"Text viewer written by Dorrow,  Quillon Software.", "No lines are marked at this point.",
          "Last search text was \"FOX\", not found",
          "  Pressing F3 will search for next occurrence of it, F9 for prior."}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewState = ViewState{};
        viewState.textRows = c.textRows;
        SETROWS(static_cast<int16_t>(c.textRows + 5));
        logoText = c.logo;
        viewState.markStart = c.markStart;
        viewState.markEnd = c.markEnd;
        viewState.searchText = c.searchText;
        viewState.foundLine = c.foundLine;
        showInfo();
        EXPECT_EQ(rowText(1), c.lines[0]);
        for (size_t i = 1; i < c.lines.size(); ++i) {
            auto row = static_cast<int16_t>(keyLines.size() + 2 + i);
            EXPECT_EQ(rowText(row), c.lines[i]) << "row " << row;
        }
    }
}

TEST_F(InfoTest, WaitThrowsAwayWaitingKeysAndTakesAClickAsX) {
    screen.pendingKeys = {"a", std::string("\0;", 2), "\r"};
    viewState.mouseButtons = 2;
    mouse.rightPresses = 1;
    EXPECT_EQ(WAITKEY(20), "X");
    EXPECT_TRUE(screen.pendingKeys.empty());
    EXPECT_EQ(mouse.rightPresses, 0);
}

TEST_F(InfoTest, KeyEndsTheWaitAndStaysTheOnlyOneRead) {
    screen.pendingKeys = {std::string("\0=", 2), "q"};
    EXPECT_EQ(waitKeySince(CLOCKSEC(), 0), std::string("\0=", 2));
    ASSERT_EQ(screen.pendingKeys.size(), 1u);
    EXPECT_EQ(screen.pendingKeys.front(), "q");
}

// Without a mouse driver a press is never looked at: only the clock ends the wait.
TEST_F(InfoTest, WithoutAMouseOnlyAKeyOrTheClockEndsTheWait) {
    mouse.leftPresses = 1;
    double t0 = CLOCKSEC();
    dosMapping.clockOffset += 5;
    EXPECT_EQ(waitKeySince(t0, 50), "");
    EXPECT_EQ(mouse.leftPresses, 1);
}

// When the time is up the wait ends before it looks at the mouse, so a pending click shows
// which side of its limit the clock stands on.
TEST_F(InfoTest, LimitIsTenthsOfASecondAndZeroIsSixThousandSeconds) {
    struct Case {
        int16_t tenths;
        double elapsed;
        std::string result;
    };
    // clang-format off
    const Case cases[] = {
        {20, 1.9, "X"}, {20, 2.01, ""}, {50, 4.9, "X"},
        {50, 5.01, ""}, {0, 5999, "X"}, {0, 6000.01, ""},
    };
    // clang-format on
    viewState.mouseButtons = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tenths) + " tenths after " + std::to_string(c.elapsed) +
                     " s");
        mouse.leftPresses = 1;
        dosMapping.clockOffset = 0;
        double t0 = CLOCKSEC();
        dosMapping.clockOffset = c.elapsed;
        EXPECT_EQ(waitKeySince(t0, c.tenths), c.result);
    }
}

// On a terminal an idle wait sleeps until something happens, but never past a click counted
// before it began: that click ends the wait at once. Asleep, a wait of 0 tenths would last
// 6000 seconds; the alarm wakes it, and the child tells that the alarm had to.
TEST_F(InfoTest, OnATerminalAClickCountedBeforeTheWaitEndsIt) {
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(5);
        setenv("TERM", "xterm", 1);
        char name[] = "info_test";
        char* argv[] = {name, nullptr};
        platformStart(1, argv);
        viewState.mouseButtons = 2;
        mouse.leftPresses = 1;
        if (!terminal.active) _exit(3);
        const bool answered = WAITKEY(0) == "X";
        const bool awake = alarm(0) > 0;
        terminalRestore();
        _exit(!answered ? 1 : !awake ? 2 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the wait did not answer X, 2: it slept until the alarm, 3: no terminal in the child";
}

}  // namespace
}  // namespace zelo
