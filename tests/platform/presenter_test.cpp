// The presenter's bytes: nothing for an unchanged model, few for a small change, and what a
// terminal shows after them (read back by a small strict ANSI terminal) is the model: its
// glyphs, its colours, its cursor, placed by the geometry on terminals of other sizes.
#include "platform/presenter.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>

#include "bytes/cp437.h"
#include "platform/geometry.h"

namespace zelo {
namespace {

// A terminal that understands exactly what the presenter may send with the ANSI
// capabilities: CUP, SGR, ED 2, DECTCEM and UTF-8 text. Anything else, a raw control byte
// or a write that would scroll, is recorded as an error.
struct MiniTerm {
    struct Sgr {
        int fg = -1, bg = -1;   // -1: the terminal's default colour
        bool blink = false;
        bool operator==(const Sgr&) const = default;
    };
    struct Place {
        char32_t glyph = U' ';
        Sgr sgr;
        bool operator==(const Place&) const = default;
    };

    int rows, columns;
    std::vector<Place> cells;
    int row = 1, column = 1;
    bool wrapPending = false;
    bool cursorVisible = true;
    Sgr sgr;
    std::string errors;

    MiniTerm(int r, int c) : rows(r), columns(c), cells(static_cast<size_t>(r) * c) {}

    Place& at(int r, int c) { return cells[(r - 1) * columns + c - 1]; }
    char32_t glyph(int r, int c) { return at(r, c).glyph; }

    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) i = step(bytes, i);
    }

    size_t step(const std::string& b, size_t i) {
        unsigned char byte = static_cast<unsigned char>(b[i]);
        if (byte == 0x1B) return escape(b, i);
        if (byte < 0x20 || byte == 0x7F) {
            errors += "raw control " + std::to_string(byte) + "; ";
            return i + 1;
        }
        size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (b[i + k] & 0x3F);
        put(cp);
        return i + length;
    }

    void put(char32_t cp) {
        if (wrapPending) {
            if (row == rows) errors += "scrolled; ";
            row = std::min(row + 1, rows);
            column = 1;
            wrapPending = false;
        }
        at(row, column) = Place {cp, sgr};
        if (column == columns)
            wrapPending = true;
        else
            ++column;
    }

    size_t escape(const std::string& b, size_t i) {
        if (i + 1 >= b.size() || b[i + 1] != '[') {
            errors += "bare ESC; ";
            return i + 1;
        }
        size_t end = i + 2;
        while (end < b.size() && (b[end] < 0x40 || b[end] > 0x7E)) ++end;
        std::string params = b.substr(i + 2, end - i - 2);
        control(params, end < b.size() ? b[end] : '?');
        return end + 1;
    }

    std::vector<int> numbers(const std::string& params) {
        std::vector<int> list;
        if (params.empty()) return list;
        list.push_back(0);
        for (char c : params) {
            if (c == ';')
                list.push_back(0);
            else
                list.back() = list.back() * 10 + (c - '0');
        }
        return list;
    }

    void control(const std::string& params, char final) {
        if (final == 'H') {
            std::vector<int> n = numbers(params);
            row = n.size() > 0 && n[0] > 0 ? n[0] : 1;
            column = n.size() > 1 && n[1] > 0 ? n[1] : 1;
            wrapPending = false;
        } else if (final == 'J' && params == "2") {
            for (Place& place : cells) place = Place {U' ', Sgr {-1, sgr.bg, false}};
        } else if (final == 'm') {
            select(numbers(params));
        } else if (params == "?25" && (final == 'l' || final == 'h')) {
            cursorVisible = final == 'h';
        } else {
            errors += "unknown CSI " + params + final + "; ";
        }
    }

    void select(std::vector<int> n) {
        if (n.empty()) n.push_back(0);
        for (int code : n) {
            if (code == 0) sgr = Sgr {};
            else if (code == 5) sgr.blink = true;
            else if (code >= 30 && code <= 37) sgr.fg = code - 30;
            else if (code >= 90 && code <= 97) sgr.fg = code - 90 + 8;
            else if (code >= 40 && code <= 47) sgr.bg = code - 40;
            else errors += "unknown SGR " + std::to_string(code) + "; ";
        }
    }
};

// The ANSI colour a CGA colour must come out as, written out by hand.
MiniTerm::Sgr ansiOf(uint8_t attr) {
    static const int ansi[8] = {0 /*black*/, 4 /*blue*/, 2 /*green*/, 6 /*cyan*/,
                                1 /*red*/, 5 /*magenta*/, 3 /*brown*/, 7 /*white*/};
    return MiniTerm::Sgr {ansi[attr & 7] + (attr & 8), ansi[(attr >> 4) & 7], (attr & 0x80) != 0};
}

void putText(ScreenModel& model, int row, int column, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i)
        model.cells[row - 1][column - 1 + i] = Cell {static_cast<uint8_t>(text[i]), attr};
}

// A model with something in every row, so that a misplaced row shows.
void fillRows(ScreenModel& model) {
    for (int row = 1; row <= model.rows; ++row)
        putText(model, row, 1, "row " + std::to_string(row), static_cast<uint8_t>(row % 128));
}

struct Presented {
    FrontBuffer front;
    MiniTerm term;
    Presented(int rows, int columns) : term(rows, columns) {}
    std::string present(const ScreenModel& model) {
        std::string bytes = presentBytes(front, model, static_cast<int16_t>(term.rows),
                                         static_cast<int16_t>(term.columns));
        term.feed(bytes);
        return bytes;
    }
};

std::string printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes) out += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return out;
}

TEST(Presenter, UnchangedModelSendsNothing) {
    ScreenModel model;
    fillRows(model);
    Presented p(25, 80);
    EXPECT_FALSE(p.present(model).empty());
    EXPECT_EQ(printable(p.present(model)), "");
}

TEST(Presenter, OneChangedCellIsFewBytes) {
    ScreenModel model;
    fillRows(model);
    Presented p(25, 80);
    p.present(model);
    model.cells[9][39].ch = 'X';
    std::string bytes = p.present(model);
    EXPECT_EQ(printable(bytes), "\\e[10;40HX\\e[1;1H");
    model.cells[24][79].ch = 0xDB;   // a three-byte glyph in the far corner
    bytes = p.present(model);
    EXPECT_LE(bytes.size(), 20u) << printable(bytes);
    EXPECT_EQ(p.term.glyph(25, 80), U'█');
    EXPECT_EQ(p.term.errors, "");
}

TEST(Presenter, CursorMoveAloneIsOneCursorAddress) {
    ScreenModel model;
    Presented p(25, 80);
    p.present(model);
    model.cursorRow = 24;
    model.cursorColumn = 1;
    EXPECT_EQ(printable(p.present(model)), "\\e[24;1H");
    EXPECT_EQ(p.present(model), "");
}

// A run of changed cells: one move and one attribute sequence for the whole run.
TEST(Presenter, AdjacentCellsShareOneMoveAndOneAttribute) {
    ScreenModel model;
    Presented p(25, 80);
    p.present(model);
    putText(model, 5, 1, "HelloWorld", 0x1F);
    EXPECT_EQ(printable(p.present(model)), "\\e[5;1H\\e[97;44mHelloWorld\\e[1;1H");
}

TEST(Presenter, AttributeSequences) {
    struct Case { uint16_t from; bool known; uint16_t to; const char* bytes; };
    const Case cases[] = {
        {0, false, 0x07, "\\e[0;37;40m"},   // light grey on black
        {0, false, 0x00, "\\e[0;30;40m"},   // colour 0 is ANSI black, never the default
        {0, false, 0x1F, "\\e[0;97;44m"},   // bright white on blue
        {0, false, 0x4E, "\\e[0;93;41m"},   // yellow on red
        {0, false, 0x3E, "\\e[0;93;46m"},   // yellow on cyan
        {0, false, 0x61, "\\e[0;34;43m"},   // blue on brown
        {0, false, 0x70, "\\e[0;30;47m"},   // black on white
        {0, false, 0x08, "\\e[0;90;40m"},   // dark grey
        {0, false, 0x9F, "\\e[0;97;44;5m"}, // blinking
        {0x1F, true, 0x1E, "\\e[93m"},       // only the foreground changes
        {0x1F, true, 0x2F, "\\e[42m"},       // only the background changes
        {0x1F, true, 0x9F, "\\e[5m"},        // blink on
        {0x9F, true, 0x1F, "\\e[0;97;44m"},  // blink off takes a reset
        {DefaultAttr, true, 0x07, "\\e[0;37;40m"},
        {0x07, true, DefaultAttr, "\\e[0m"}, // outside the model: the terminal's own colours
        {0x07, true, 0x07, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printable(attributeBytes(c.from, c.known, c.to)), c.bytes)
            << std::hex << c.from << " -> " << c.to;
}

// Padding delays go; everything that merely looks like one stays.
TEST(Presenter, CapabilityStringsLoseTheirPadding) {
    struct Case { const char* capability; const char* bytes; };
    const Case cases[] = {
        {"\x1b[%i%p1%d;%p2%dH$<5>", "\\e[%i%p1%d;%p2%dH"},   // vt100 cursor address
        {"\x1b[H\x1b[J$<50>", "\\e[H\\e[J"},
        {"\x1b[m\x0f$<2>", "\\e[m\x0f"},
        {"\x1b[?5h$<100/>\x1b[?5l", "\\e[?5h\\e[?5l"},
        {"$<2.5*/>\x1b[A$<1*>", "\\e[A"},
        {"\x1b[H", "\\e[H"},
        {"$<>", "$<>"}, {"$<.>", "$<.>"}, {"$<5", "$<5"}, {"$<1.2.3>", "$<1.2.3>"},
        {"$<5x>", "$<5x>"}, {"$5>", "$5>"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printable(withoutPadding(c.capability)), c.bytes) << printable(c.capability);
}

TEST(Presenter, TerminalShowsTheModelsColours) {
    ScreenModel model;
    Presented p(25, 80);
    for (int attr = 0; attr < 256; ++attr)
        model.cells[attr / 80][attr % 80] = Cell {'A', static_cast<uint8_t>(attr)};
    p.present(model);
    for (int attr = 0; attr < 256; ++attr)
        EXPECT_EQ(p.term.at(attr / 80 + 1, attr % 80 + 1).sgr, ansiOf(static_cast<uint8_t>(attr)))
            << "attribute " << attr;
    EXPECT_EQ(p.term.errors, "");
}

// Every code of a document is shown as its glyph; none gets to the terminal raw.
TEST(Presenter, EveryCodeShowsItsGlyph) {
    ScreenModel model;
    Presented p(25, 80);
    for (int code = 0; code < 256; ++code)
        model.cells[code / 80][code % 80].ch = static_cast<uint8_t>(code);
    p.present(model);
    EXPECT_EQ(p.term.errors, "");
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(p.term.glyph(code / 80 + 1, code % 80 + 1), cp437Unicode[code]) << code;
    EXPECT_EQ(p.term.glyph(1, 1), U' ');
    EXPECT_EQ(p.term.glyph(1, 28), U'←');
}

std::array<uint8_t, 16> bitmap(uint8_t top, uint8_t bottom) {
    std::array<uint8_t, 16> rows {};
    for (int i = 0; i < 16; ++i) rows[i] = i < 8 ? top : bottom;
    return rows;
}

TEST(Presenter, LoadedGlyphsShowAsQuadrants) {
    struct Case { const char* name; std::array<uint8_t, 16> bits; char32_t glyph; };
    std::array<uint8_t, 16> halfTopLeft {};   // 16 of the 32 pixels of the top-left quarter
    for (int i = 0; i < 4; ++i) halfTopLeft[i] = 0xF0;
    std::array<uint8_t, 16> almostHalf = halfTopLeft;
    almostHalf[3] = 0xE0;                     // 15 pixels
    const Case cases[] = {
        {"empty", bitmap(0, 0), U' '},
        {"full", bitmap(0xFF, 0xFF), U'█'},
        {"top half", bitmap(0xFF, 0), U'▀'},
        {"bottom half", bitmap(0, 0xFF), U'▄'},
        {"left half", bitmap(0xF0, 0xF0), U'▌'},
        {"right half", bitmap(0x0F, 0x0F), U'▐'},
        {"top-left and bottom-right", bitmap(0xF0, 0x0F), U'▚'},
        {"top-right and bottom-left", bitmap(0x0F, 0xF0), U'▞'},
        {"all but bottom-right", bitmap(0xFF, 0xF0), U'▛'},
        {"bottom-right only", bitmap(0, 0x0F), U'▗'},
        {"half a quarter is lit", halfTopLeft, U'▘'},
        {"less than half is dark", almostHalf, U' '},
    };
    for (const Case& c : cases) EXPECT_EQ(quadrantGlyph(c.bits.data()), c.glyph) << c.name;
}

TEST(Presenter, LoadingAndRestoringTheFontRedrawsTheCells) {
    ScreenModel model;
    putText(model, 3, 10, "\xC8", 0x07);
    Presented p(25, 80);
    p.present(model);
    EXPECT_EQ(p.term.glyph(3, 10), U'╚');
    model.glyphLoaded[0xC8] = true;
    std::array<uint8_t, 16> top = bitmap(0xFF, 0);
    std::copy(top.begin(), top.end(), model.glyphs[0xC8]);
    EXPECT_EQ(printable(p.present(model)), "\\e[3;10H▀\\e[1;1H");
    std::array<uint8_t, 16> left = bitmap(0xF0, 0xF0);   // the same code loaded again
    std::copy(left.begin(), left.end(), model.glyphs[0xC8]);
    p.present(model);
    EXPECT_EQ(p.term.glyph(3, 10), U'▌');
    model.glyphLoaded[0xC8] = false;
    p.present(model);
    EXPECT_EQ(p.term.glyph(3, 10), U'╚');
}

// Terminal rows shown for each model row, for the geometry cases below.
TEST(Presenter, ShortTerminalShowsTheLastRowAtTheBottom) {
    ScreenModel model;
    fillRows(model);
    Presented p(20, 80);
    p.present(model);
    EXPECT_EQ(p.term.errors, "");
    auto rowText = [&p](int row) {
        std::string text;
        for (int column = 1; column <= 7; ++column) text += static_cast<char>(p.term.glyph(row, column));
        return text;
    };
    EXPECT_EQ(rowText(1), "row 1  ");
    EXPECT_EQ(rowText(19), "row 19 ");
    EXPECT_EQ(rowText(20), "row 25 ");
    EXPECT_EQ(p.term.at(20, 1).sgr, ansiOf(25));
}

TEST(Presenter, CursorOnALeftOutRowIsHidden) {
    ScreenModel model;
    Presented p(20, 80);
    model.cursorRow = 22;
    p.present(model);
    EXPECT_FALSE(p.term.cursorVisible);
    model.cursorRow = 25;
    model.cursorColumn = 7;
    p.present(model);
    EXPECT_TRUE(p.term.cursorVisible);
    EXPECT_EQ(p.term.row, 20);
    EXPECT_EQ(p.term.column, 7);
}

TEST(Presenter, NarrowTerminalCutsColumns) {
    ScreenModel model;
    putText(model, 1, 1, std::string(80, 'x'), 0x07);
    model.cursorColumn = 50;
    Presented p(25, 40);
    p.present(model);
    EXPECT_EQ(p.term.errors, "");
    EXPECT_EQ(p.term.glyph(1, 40), U'x');
    EXPECT_EQ(p.term.glyph(2, 1), U' ');   // nothing wrapped onto the next row
    EXPECT_FALSE(p.term.cursorVisible);
}

TEST(Presenter, CellsOutsideTheModelStayBlank) {
    ScreenModel model;
    for (int row = 1; row <= 25; ++row) putText(model, row, 1, std::string(80, '#'), 0x1F);
    Presented p(30, 100);
    p.present(model);
    EXPECT_EQ(p.term.errors, "");
    EXPECT_EQ(p.term.glyph(25, 80), U'#');
    for (int column = 81; column <= 100; ++column)
        EXPECT_EQ(p.term.at(1, column), MiniTerm::Place {}) << column;
    for (int row = 26; row <= 30; ++row) EXPECT_EQ(p.term.at(row, 1), MiniTerm::Place {}) << row;
    // Fewer model rows later: the rows it gave up are blanked in the terminal's colours.
    model.rows = 20;
    p.present(model);
    EXPECT_EQ(p.term.at(21, 5), MiniTerm::Place {});
    EXPECT_EQ(p.term.glyph(20, 5), U'#');
}

TEST(Presenter, TallerModelThanTerminal) {
    ScreenModel model;
    model.rows = 50;
    fillRows(model);
    Presented p(25, 80);
    p.present(model);
    EXPECT_EQ(p.term.glyph(25, 5), U'5');   // "row 50"
    EXPECT_EQ(p.term.glyph(25, 6), U'0');
    EXPECT_EQ(p.term.glyph(24, 5), U'2');   // "row 24"
}

TEST(Presenter, NewSizeClearsAndShowsTheWholeModel) {
    ScreenModel model;
    fillRows(model);
    Presented p(25, 80);
    p.present(model);
    MiniTerm bigger(30, 90);
    std::string bytes = presentBytes(p.front, model, 30, 90);
    EXPECT_EQ(printable(bytes.substr(0, 11)), "\\e[0m\\e[H\\e[2J");
    bigger.feed(bytes);
    EXPECT_EQ(bigger.errors, "");
    EXPECT_EQ(bigger.glyph(25, 5), U'2');
    frontForget(p.front);
    EXPECT_NE(presentBytes(p.front, model, 30, 90).find("\x1b[2J"), std::string::npos);
}

// Whatever changes, presenting only the difference leaves the terminal as a fresh, whole
// presentation of the same model would.
TEST(Presenter, DifferencesAddUpToTheWholeModel) {
    std::mt19937 random(7);
    ScreenModel model;
    Presented p(25, 80);
    const int sizes[][2] = {{25, 80}, {20, 60}, {50, 80}, {30, 100}};
    for (int round = 0; round < 100; ++round) {
        if (round % 25 == 0) {
            model.rows = static_cast<int16_t>(round % 50 == 0 ? 25 : 50);
            const int* size = sizes[round / 25];
            p = Presented(size[0], size[1]);
        }
        for (int change = 0; change < 30; ++change) {
            Cell& cell = model.cells[random() % model.rows][random() % 80];
            cell = Cell {static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
        }
        model.cursorRow = static_cast<int16_t>(random() % model.rows + 1);
        model.cursorColumn = static_cast<int16_t>(random() % 80 + 1);
        uint8_t code = static_cast<uint8_t>(random());
        model.glyphLoaded[code] = random() % 2;
        for (uint8_t& bits : model.glyphs[code]) bits = static_cast<uint8_t>(random());
        p.present(model);
        Presented fresh(p.term.rows, p.term.columns);
        fresh.present(model);
        ASSERT_EQ(p.term.errors, "") << "round " << round;
        ASSERT_TRUE(p.term.cells == fresh.term.cells) << "round " << round;
        ASSERT_EQ(p.term.cursorVisible, fresh.term.cursorVisible) << "round " << round;
        if (fresh.term.cursorVisible) {
            ASSERT_EQ(p.term.row, fresh.term.row) << "round " << round;
            ASSERT_EQ(p.term.column, fresh.term.column) << "round " << round;
        }
    }
}

TEST(Presenter, GeometryMapsRowsBothWays) {
    struct Case { int16_t termRows, modelRows, modelRow, termRow; };
    const Case cases[] = {
        {25, 25, 1, 1}, {25, 25, 25, 25}, {50, 25, 25, 25},
        {20, 25, 19, 19}, {20, 25, 20, 0}, {20, 25, 24, 0}, {20, 25, 25, 20},
        {1, 25, 25, 1}, {1, 25, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminalRowOf(c.modelRow, c.termRows, c.modelRows), c.termRow)
            << c.modelRow << " on " << c.termRows;
        if (c.termRow != 0) {
            EXPECT_EQ(modelRowOf(c.termRow, c.termRows, c.modelRows), c.modelRow)
                << c.termRow << " on " << c.termRows;
        }
    }
    EXPECT_EQ(modelRowOf(30, 50, 25), 0);
}

}  // namespace
}  // namespace zelo
