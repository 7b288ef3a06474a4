// End-to-end: the prompt line editor in a real bound copy, through the go-to field of five
// cells at column 18 of the prompt row. The keys a terminal sends for editing, the block
// cursor, and the mouse: the pointer held inside the field, the cursor following it, a click
// accepting the field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../fixtures/cells.h"
#include "../fixtures/run_program.h"
#include "../fixtures/temp_dir.h"
#include "../fixtures/text_lines.h"
#include "term.h"

namespace {

namespace fs = std::filesystem;
using e2e::Term;
namespace key = e2e::key;
using fixture::Colours;
using fixture::trimmed;

constexpr Colours BarColours = {15, 4};
constexpr Colours CursorColours = {4, 7};
constexpr int FieldRow = 25;
constexpr int FieldColumn = 18;

class EditLineE2e : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fixture::testDirectory("zelo-editline");
        fixture::writeLines(dir / "doc.txt", fixture::numberedLines(500));
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<Term> start(const std::vector<std::string>& env) {
        fixture::RunResult bound =
            fixture::bindCopy(dir / "doc.txt", (dir / "EDITOR").string(),
                              {"--name", "EDITOR", "--title", "Editor test"});
        EXPECT_EQ(bound.exitCode, 0) << bound.err;
        auto t = std::make_unique<Term>(e2e::TermOptions{.program = (dir / "EDITOR").string(),
                                                         .env = env,
                                                         .rows = 25,
                                                         .cols = 80,
                                                         .cwd = dir.string()});
        // The status row is the first screen's last row.
        EXPECT_TRUE(t->waitFor("Line     1:")) << t->screenText();
        return t;
    }

    // Opens the go-to field and waits until it is drawn: the block cursor comes after the
    // question in the same screen.
    void openField(Term& t);

    // Waits until the status row is back, showing top as its top line.
    static bool showsTop(Term& t, int top) {
        std::string number = std::to_string(top);
        number = std::string(5 - number.size(), ' ') + number;
        return t.waitFor([&] {
            std::string row = t.row(FieldRow);
            return row.rfind("==", 0) == 0 && row.substr(52, 5) == number;
        });
    }

    fs::path dir;
};

// The colours of a cell of the field's row.
Colours coloursOf(const Term& t, int col) { return fixture::coloursOf(t, FieldRow, col); }

// The cell that shows the block cursor, 0 when none or more than one does.
int cursorCell(const Term& t) {
    int found = 0;
    for (int col = 1; col <= 80; ++col) {
        if (coloursOf(t, col) != CursorColours) continue;
        if (found != 0) return 0;
        found = col;
    }
    return found;
}

// Waits until the field shows `text` and the block cursor is on column `cursor`.
bool showsField(Term& t, const std::string& text, int cursor) {
    return t.waitFor([&] {
        return trimmed(t.row(FieldRow)) == "Goto which line? " + text && cursorCell(t) == cursor;
    });
}

void EditLineE2e::openField(Term& t) {
    t.send("G");
    ASSERT_TRUE(t.waitFor([&] {
        return t.row(FieldRow).rfind("Goto which line? ", 0) == 0 && cursorCell(t) == FieldColumn;
    })) << t.screenText();
}

TEST_F(EditLineE2e, EditingKeysAsTheTerminalSendsThem) {
    auto t = start({"TERM=xterm", "ZELO_MOUSE=off"});
    struct Case {
        const char* what;
        std::string keys;
        int top;
    };
    // clang-format off
    const Case cases[] = {
        {"typing past the field lands on its last cell: 12346 is no line", "123456\r", 1},
        {"Backspace (DEL)", std::string("1234") + std::string(key::left) + std::string(key::left) +
                                std::string(key::backspace) + "\r", 134},
        {"Ins, then insert", std::string("12") + std::string(key::left) + std::string(key::ins) + "5\r",
         152},
        {"Del", std::string("199") + std::string(key::left) + std::string(key::del) + "\r", 19},
        {"Esc gives back the empty text", "42" + std::string(key::esc), 19},
        {"Ctrl-C answers as Esc", "42\x03", 19},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openField(*t);
        EXPECT_EQ(cursorCell(*t), FieldColumn);
        t->send(c.keys);
        EXPECT_TRUE(showsTop(*t, c.top)) << t->screenText();
    }
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(EditLineE2e, BlockCursorFollowsTheKeys) {
    auto t = start({"TERM=xterm", "ZELO_MOUSE=off"});
    openField(*t);
    t->send("123");
    EXPECT_TRUE(showsField(*t, "123", FieldColumn + 3)) << t->screenText();
    EXPECT_EQ(cursorCell(*t), FieldColumn + 3);
    EXPECT_EQ(trimmed(t->row(FieldRow)), "Goto which line? 123");
    t->send(key::left);
    EXPECT_TRUE(showsField(*t, "123", FieldColumn + 2)) << t->screenText();
    EXPECT_EQ(cursorCell(*t), FieldColumn + 2) << "only the new cursor cell is swapped";
    EXPECT_EQ(t->cell(FieldRow, FieldColumn + 2).text, "3");
    t->send("45");
    EXPECT_TRUE(showsField(*t, "1245", FieldColumn + 4)) << t->screenText();
    EXPECT_EQ(cursorCell(*t), FieldColumn + 4) << "the last cell keeps the cursor";
    EXPECT_EQ(trimmed(t->row(FieldRow)), "Goto which line? 1245");
    e2e::InputMark mark = t->inputMark();
    t->send(key::right);
    EXPECT_TRUE(t->waitInputTaken(mark)) << t->screenText();
    EXPECT_EQ(cursorCell(*t), FieldColumn + 4) << "Right on the last cell does nothing";
    for (int col = 1; col <= 80; ++col) {
        if (col == FieldColumn + 4) continue;
        EXPECT_EQ(coloursOf(*t, col), BarColours) << "column " << col;
    }
    t->send("\r");
    EXPECT_TRUE(showsTop(*t, 1)) << "line 1245 does not exist\n" << t->screenText();
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(EditLineE2e, PointerHeldInTheFieldMovesTheCursorAndAClickAccepts) {
    auto t = start({"TERM=xterm"});
    openField(*t);
    t->send("250");
    EXPECT_TRUE(showsField(*t, "250", FieldColumn + 3)) << t->screenText();
    EXPECT_EQ(cursorCell(*t), FieldColumn + 3);

    struct Move {
        const char* what;
        int row, col;
        int cursor;
    };
    // clang-format off
    const Move moves[] = {
        {"onto the field's second cell", FieldRow, 19, 19},
        {"right of the field: its last cell", FieldRow, 40, 22},
        {"above the field: held on its row", 5, 20, 20},
        {"left of the field: its first cell", 12, 3, 18},
    };
    // clang-format on
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        ASSERT_TRUE(t->mouseMove(m.row, m.col));
        EXPECT_TRUE(showsField(*t, "250", m.cursor)) << t->screenText();
        EXPECT_EQ(cursorCell(*t), m.cursor);
    }
    ASSERT_TRUE(t->mouseMove(FieldRow, 19));
    EXPECT_TRUE(showsField(*t, "250", 19)) << t->screenText();
    t->send("9");  // typed where the pointer put the cursor
    EXPECT_TRUE(t->waitFor([&] { return trimmed(t->row(FieldRow)) == "Goto which line? 290"; }))
        << t->screenText();
    EXPECT_EQ(trimmed(t->row(FieldRow)), "Goto which line? 290");
    ASSERT_TRUE(t->click(3, 50, 3));  // either button accepts; the pointer stays in the field
    EXPECT_TRUE(showsTop(*t, 290)) << t->screenText();
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

}  // namespace
