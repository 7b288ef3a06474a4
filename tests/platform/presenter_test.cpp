// The presenter's bytes: nothing for an unchanged model, few for a small change, rows that
// moved scrolled instead of redrawn, blank tails erased, the cheapest cursor moves; and what a
// terminal shows after them (read back by a small strict terminal) is the model: its glyphs,
// its colours, its cursor, placed by the geometry on terminals of other sizes, with each kind
// of terminal's own capabilities.
#include "platform/presenter.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "../fixtures/cga_palette.h"
#include "bytes/cp437.h"
#include "platform/geometry.h"

namespace zelo {
namespace {

// A terminal that understands exactly the sequences of the capability sets below, and no more.
// Whatever a real terminal leaves undefined it makes wrong on purpose: the cursor after a
// scrolling region is set, the column after a line insert or delete. Anything else, an unknown
// sequence, a stray control, a wrap or a scroll the presenter did not ask for, is an error.
struct MiniTerm {
    // A colour: -1 the terminal's default, 0-255 a palette entry, Rgb + 0xRRGGBB direct.
    static constexpr int Rgb = 0x1000000;
    struct Sgr {
        int fg = -1, bg = -1;
        bool blink = false;
        bool operator==(const Sgr&) const = default;
    };
    struct Place {
        char32_t glyph = U' ';
        Sgr sgr;
        bool operator==(const Place&) const = default;
    };

    int rows, columns;
    bool bce = false;          // erases in the current colours
    bool onlcr = false;        // the line turns LF into CR LF
    bool moveInColour = true;  // false: a move with colours set is an error
    std::vector<Place> cells;
    int row = 1, column = 1;
    bool wrapPending = false;
    int top = 1, bottom;  // the scrolling region
    bool cursorVisible = true;
    Sgr sgr;
    struct Saved {
        int row = 1, column = 1;
        bool wrapPending = false;
        Sgr sgr;
    } saved;
    std::string errors;

    MiniTerm(int r, int c) : rows(r), columns(c), cells(static_cast<size_t>(r) * c), bottom(r) {}

    Place& at(int r, int c) { return cells[(r - 1) * columns + c - 1]; }
    char32_t glyph(int r, int c) { return at(r, c).glyph; }
    std::string text(int r, int from, int to) {
        std::string out;
        for (int c = from; c <= to; ++c) appendUtf8(out, glyph(r, c));
        return out;
    }

    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) i = step(bytes, i);
    }

    size_t step(const std::string& b, size_t i) {
        unsigned char byte = static_cast<unsigned char>(b[i]);
        if (byte == 0x1B) return escape(b, i);
        if (byte < 0x20 || byte == 0x7F) {
            control(byte);
            return i + 1;
        }
        size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (b[i + k] & 0x3F);
        put(cp);
        return i + length;
    }

    Place blank() const { return bce ? Place{U' ', sgr} : Place{}; }

    void moved() {
        wrapPending = false;
        if (!moveInColour && sgr != Sgr{}) errors += "moved in colour; ";
    }

    void control(unsigned char byte) {
        if (byte == '\r') {
            column = 1;
            moved();
        } else if (byte == '\n') {
            if (onlcr) column = 1;
            index();
        } else if (byte == '\b') {
            column = std::max(1, column - 1);
            moved();
        } else {
            errors += "raw control " + std::to_string(byte) + "; ";
        }
    }

    void index() {
        moved();
        if (row == bottom)
            scrollUp(top, bottom, 1);
        else if (row == rows)
            errors += "line feed on the last row; ";
        else
            ++row;
    }

    void reverseIndex() {
        moved();
        if (row == top)
            scrollDown(top, bottom, 1);
        else if (row == 1)
            errors += "reverse index on the first row; ";
        else
            --row;
    }

    void scrollUp(int from, int to, int n) {
        for (int r = from; r <= to; ++r)
            for (int c = 1; c <= columns; ++c) at(r, c) = r + n <= to ? at(r + n, c) : blank();
    }

    void scrollDown(int from, int to, int n) {
        for (int r = to; r >= from; --r)
            for (int c = 1; c <= columns; ++c) at(r, c) = r - n >= from ? at(r - n, c) : blank();
    }

    void put(char32_t cp) {
        if (wrapPending) {
            errors += "wrapped; ";
            if (row == bottom)
                scrollUp(top, bottom, 1);
            else
                row = std::min(row + 1, rows);
            column = 1;
            wrapPending = false;
        }
        at(row, column) = Place{cp, sgr};
        if (column == columns)
            wrapPending = true;
        else
            ++column;
    }

    size_t escape(const std::string& b, size_t i) {
        char next = i + 1 < b.size() ? b[i + 1] : '\0';
        if (next == 'M') return reverseIndex(), i + 2;
        if (next == 'D') return index(), i + 2;
        if (next == '7') return saved = Saved{row, column, wrapPending, sgr}, i + 2;
        if (next == '8') {  // a wrap that waited waits again, as where the terminal keeps it
            row = saved.row;
            column = saved.column;
            moved();
            sgr = saved.sgr;
            wrapPending = saved.wrapPending;
            return i + 2;
        }
        if (next == '(' && i + 2 < b.size() && b[i + 2] == 'B') return i + 3;  // ASCII set
        if (next != '[') {
            errors += "bare ESC; ";
            return i + 1;
        }
        size_t end = i + 2;
        while (end < b.size() && (b[end] < 0x40 || b[end] > 0x7E)) ++end;
        std::string params = b.substr(i + 2, end - i - 2);
        csi(params, end < b.size() ? b[end] : '?');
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

    static int first(const std::vector<int>& n, int fallback = 1) {
        return n.empty() || n[0] == 0 ? fallback : n[0];
    }

    // Cursor moves (CUP, CHA, VPA, CUF, CUB, CUU, CUD); false when the final is none of them.
    // CUU and CUD stop at a margin of the scrolling region, which the presenter never relies on.
    bool cursorMove(const std::vector<int>& n, char final) {
        if ((final == 'B' && row <= bottom && row + first(n) > bottom) ||
            (final == 'A' && row >= top && row - first(n) < top))
            errors += "moved past a margin; ";
        switch (final) {
        case 'H':
            row = first(n);
            column = n.size() > 1 && n[1] > 0 ? n[1] : 1;
            break;
        case 'G': column = first(n); break;
        case 'd': row = first(n); break;
        case 'C': column += first(n); break;
        case 'D': column -= first(n); break;
        case 'A': row -= first(n); break;
        case 'B': row += first(n); break;
        default: return false;
        }
        if (row < 1 || row > rows || column < 1 || column > columns)
            errors += "moved off the terminal; ";
        row = std::clamp(row, 1, rows);
        column = std::clamp(column, 1, columns);
        moved();
        return true;
    }

    // IL and DL work from the cursor's row to the region's bottom; the column is left
    // somewhere no terminal leaves it.
    void lines(int n, bool insert) {
        if (row < top || row > bottom) errors += "line insert or delete outside the region; ";
        if (insert)
            scrollDown(row, bottom, n);
        else
            scrollUp(row, bottom, n);
        column = columns / 2 + 1;
        wrapPending = false;
    }

    void csi(const std::string& params, char final) {
        std::vector<int> n = numbers(params.starts_with('?') ? params.substr(1) : params);
        if (!params.starts_with('?') && cursorMove(n, final)) return;
        if (final == 'J' && params == "2") {
            for (Place& place : cells) place = blank();
        } else if (final == 'K' && params.empty()) {
            for (int c = column; c <= columns; ++c) at(row, c) = blank();
        } else if (final == 'm') {
            select(n);
        } else if (final == 'L' || final == 'M') {
            lines(first(n), final == 'L');
        } else if (final == 'S' || final == 'T') {
            if (final == 'S')
                scrollUp(top, bottom, first(n));
            else
                scrollDown(top, bottom, first(n));
        } else if (final == 'r') {
            top = first(n);
            bottom = n.size() > 1 && n[1] > 0 ? n[1] : rows;
            if (top >= bottom || bottom > rows) errors += "bad scrolling region; ";
            row = rows / 2;  // undefined: anywhere but home
            column = columns / 3;
            moved();
        } else if (params == "?25" && (final == 'l' || final == 'h')) {
            cursorVisible = final == 'h';
        } else {
            errors += "unknown CSI " + params + final + "; ";
        }
    }

    void select(std::vector<int> n) {
        if (n.empty()) n.push_back(0);
        for (size_t i = 0; i < n.size(); ++i) {
            int code = n[i];
            if (code == 0)
                sgr = Sgr{};
            else if (code == 5 || code == 25)
                sgr.blink = code == 5;
            else if (code >= 30 && code <= 37)
                sgr.fg = code - 30;
            else if (code >= 90 && code <= 97)
                sgr.fg = code - 90 + 8;
            else if (code >= 40 && code <= 47)
                sgr.bg = code - 40;
            else if ((code == 38 || code == 48) && i + 2 < n.size() && n[i + 1] == 5) {
                (code == 38 ? sgr.fg : sgr.bg) = n[i + 2];
                i += 2;
            } else if ((code == 38 || code == 48) && i + 4 < n.size() && n[i + 1] == 2) {
                (code == 38 ? sgr.fg : sgr.bg) = Rgb + (n[i + 2] << 16 | n[i + 3] << 8 | n[i + 4]);
                i += 4;
            } else {
                errors += "unknown SGR " + std::to_string(code) + "; ";
            }
        }
    }
};

// ---- Kinds of terminal --------------------------------------------------------------------

// The capabilities of a kind of terminal, and what the strict terminal must do to match them.
struct Kind {
    const char* name;
    TerminalCaps caps;
    bool onlcr;
};

// An xterm-256color as its terminfo describes it, on a line that adds CR to LF.
TerminalCaps xtermCaps(Palette palette) {
    TerminalCaps caps;
    caps.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
    caps.resetAttributes = "\x1b(B\x1b[m";
    caps.columnAddress = "\x1b[%i%p1%dG";
    caps.rowAddress = "\x1b[%i%p1%dd";
    caps.cursorDown = "\n";
    caps.scrollForwardBy = "\x1b[%p1%dS";
    caps.scrollReverseBy = "\x1b[%p1%dT";
    caps.insertLine = "\x1b[L";
    caps.insertLines = "\x1b[%p1%dL";
    caps.deleteLine = "\x1b[M";
    caps.deleteLines = "\x1b[%p1%dM";
    caps.backColourErase = true;
    caps.newlineReturns = true;
    caps.palette = palette;
    return caps;
}

// A VT100: a scrolling region but no line insert or delete, no row or column address, no
// back-colour erase, padding already taken out.
TerminalCaps vt100Caps() {
    TerminalCaps caps;
    caps.scrollForward =
        "\x1b"
        "D";
    return caps;
}

// Line insert and delete without a scrolling region, and a terminal that may not move in colour.
TerminalCaps linesOnlyCaps() {
    TerminalCaps caps = xtermCaps(Palette::Ansi);
    caps.scrollRegion.clear();
    caps.scrollForwardBy.clear();
    caps.scrollReverseBy.clear();
    caps.moveInColour = false;
    caps.newlineReturns = false;
    return caps;
}

// Nothing but the cursor address, the clear and the colour reset.
TerminalCaps bareCaps() {
    TerminalCaps caps;
    for (std::string* optional :
         {&caps.cursorHome, &caps.carriageReturn, &caps.cursorRight, &caps.cursorLeft,
          &caps.cursorUp, &caps.cursorRightBy, &caps.cursorLeftBy, &caps.cursorUpBy,
          &caps.cursorDownBy, &caps.eraseLine, &caps.scrollRegion, &caps.scrollForward,
          &caps.scrollReverse})
        optional->clear();
    caps.plainLineControls = false;
    return caps;
}

std::vector<Kind> kinds() {
    return {
        {"ANSI defaults", TerminalCaps{}, false},
        {"xterm-256color", xtermCaps(Palette::Xterm256), true},
        {"xterm, direct colour", xtermCaps(Palette::Direct), true},
        {"vt100", vt100Caps(), false},
        {"lines only, no moves in colour", linesOnlyCaps(), false},
        {"bare", bareCaps(), false},
    };
}

// termCaps for the length of a test.
struct UsingCaps {
    TerminalCaps saved = termCaps;
    explicit UsingCaps(const TerminalCaps& caps) { termCaps = caps; }
    ~UsingCaps() { termCaps = saved; }
};

// ---- What the terminal must show ----------------------------------------------------------

// A CGA colour as each palette must send it: the ANSI numbers written out by hand, the RGB of
// the CGA palette, and the 256-colour entry found nearest to it here.
int colourWanted(int cga, Palette palette) {
    static const int ansi[8] = {0 /*black*/, 4 /*blue*/,    2 /*green*/, 6 /*cyan*/,
                                1 /*red*/,   5 /*magenta*/, 3 /*brown*/, 7 /*white*/};
    if (palette == Palette::Ansi) return ansi[cga & 7] + (cga & 8);
    if (palette == Palette::Direct) return MiniTerm::Rgb + static_cast<int>(fixture::cgaRgb[cga]);
    return fixture::nearestXterm256(fixture::cgaRgb[cga]);
}

int colourOf(int cga, Palette palette) {
    static const auto table = [] {
        std::array<std::array<int, 16>, 3> colours{};
        for (int p = 0; p < 3; ++p)
            for (int c = 0; c < 16; ++c) colours[p][c] = colourWanted(c, static_cast<Palette>(p));
        return colours;
    }();
    return table[static_cast<int>(palette)][cga];
}

MiniTerm::Sgr sgrOf(uint8_t attr, Palette palette = Palette::Ansi) {
    return MiniTerm::Sgr{colourOf(attr & 15, palette), colourOf((attr >> 4) & 7, palette),
                         (attr & 0x80) != 0};
}

void putText(ScreenModel& model, int row, int column, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i)
        model.cells[row - 1][column - 1 + i] = Cell{static_cast<uint8_t>(text[i]), attr};
}

// A model with something in every row, so that a misplaced row shows.
void fillRows(ScreenModel& model) {
    for (int row = 1; row <= model.rows; ++row)
        putText(model, row, 1, "row " + std::to_string(row), static_cast<uint8_t>(row % 128));
}

// A viewer-like screen: a bar on the first and the last row, numbered lines between them in
// the text colours, each as long as its number makes it.
void fillPage(ScreenModel& model, int firstLine) {
    for (int row = 1; row <= model.rows; ++row) putText(model, row, 1, std::string(80, ' '), 0x0F);
    putText(model, 1, 1, "== Press F1 for Help, Esc to Quit " + std::string(46, '='), 0x1F);
    for (int row = 2; row < model.rows; ++row) {
        int line = firstLine + row - 2;
        std::string text = std::string(20 + line * 7 % 50, static_cast<char>('a' + line % 26)) +
                           " " + std::to_string(line);
        putText(model, row, 1, text, 0x0F);
    }
    std::string status = "== Line " + std::to_string(firstLine) + " ==";
    putText(model, model.rows, 1, status + std::string(80 - status.size(), '='), 0x1F);
    model.cursorRow = model.rows;
    model.cursorColumn = 80;
}

struct Presented {
    FrontBuffer front;
    MiniTerm term;
    Presented(int rows, int columns, bool onlcr = false) : term(rows, columns) {
        term.bce = termCaps.backColourErase;
        term.onlcr = onlcr;
        term.moveInColour = termCaps.moveInColour;
    }
    std::string present(const ScreenModel& model) {
        std::string bytes = presentBytes(front, model, static_cast<int16_t>(term.rows),
                                         static_cast<int16_t>(term.columns));
        term.feed(bytes);
        if (front.pen.regionKnown &&
            (term.top != front.pen.regionTop || term.bottom != front.pen.regionBottom))
            term.errors += "scrolling region not the one the pen knows; ";
        return bytes;
    }
};

std::string printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\x1b')
            out += "\\e";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\b')
            out += "\\b";
        else
            out += c;
    }
    return out;
}

// The terminal shows the model: every cell, the cursor, and a scrolling region as it was.
std::string differenceFromModel(MiniTerm& term, const ScreenModel& model, Palette palette) {
    std::string wrong = term.errors;
    for (int row = 1; row <= term.rows; ++row) {
        int modelRow =
            modelRowOf(static_cast<int16_t>(row), static_cast<int16_t>(term.rows), model.rows);
        for (int column = 1; column <= term.columns; ++column) {
            MiniTerm::Place want;
            if (modelRow != 0 && column <= 80) {
                const Cell& cell = model.cells[modelRow - 1][column - 1];
                want = MiniTerm::Place{shownGlyph(model, cell.ch), sgrOf(cell.attr, palette)};
            }
            if (term.at(row, column) == want) continue;
            wrong += "cell " + std::to_string(row) + "," + std::to_string(column) + " differs; ";
            column = term.columns;  // one report per row
        }
    }
    int cursorRow = terminalRowOf(model.cursorRow, static_cast<int16_t>(term.rows), model.rows);
    int cursorColumn = std::clamp<int>(model.cursorColumn, 1, 80);
    bool visible = cursorRow != 0 && cursorColumn <= term.columns;
    if (term.cursorVisible != visible) wrong += "cursor visibility; ";
    if (visible && (term.row != cursorRow || term.column != cursorColumn))
        wrong += "cursor at " + std::to_string(term.row) + "," + std::to_string(term.column) + "; ";
    if (!keepsRegion() && (term.top != 1 || term.bottom != term.rows))
        wrong += "scrolling region left set; ";
    return wrong;
}

// ---- Bytes --------------------------------------------------------------------------------

TEST(Presenter, UnchangedModelSendsNothing) {
    ScreenModel model;
    fillRows(model);
    Presented p(25, 80);
    EXPECT_FALSE(p.present(model).empty());
    EXPECT_EQ(printable(p.present(model)), "");
}

// Each change with the cheapest bytes for it: a cursor address only where nothing shorter
// gets there, relative moves, CR and LF, the unchanged cells written where that is shorter
// than a move, a colour sent only where it changes. A saved cursor restored, colours and all,
// where the colour of the cursor's cell would otherwise be left changed.
TEST(Presenter, SmallChangesTakeTheShortestBytes) {
    UsingCaps xterm(xtermCaps(Palette::Ansi));
    struct Text {
        int row, column;
        std::string text;
        uint8_t attr;
    };
    struct Case {
        const char* what;
        std::vector<Text> shown, changes;
        const char* bytes;
    };
    // clang-format off
    const Case cases[] = {
        {"far away", {}, {{10, 40, "X", 0x07}}, "\\e[10;40HX\\e[H"},
        {"the corner, three bytes of glyph", {}, {{25, 80, "\xDB", 0x07}}, "\\e[25;80H█\\e[H"},
        {"right, over unchanged blanks", {}, {{1, 4, "X", 0x07}}, "   X\\r"},
        {"right, past a word", {{1, 1, "word", 0x07}}, {{1, 5, "X", 0x07}}, "\\e[5GX\\r"},
        {"the next row", {}, {{2, 1, "Y", 0x07}}, "\\nY\\e[H"},
        {"two rows", {}, {{2, 1, "B", 0x07}, {3, 1, "A", 0x07}}, "\\nB\\nA\\e[H"},
        {"one unchanged cell between", {{4, 2, "b", 0x07}}, {{4, 1, "a", 0x07}, {4, 3, "c", 0x07}},
         "\\e[4dabc\\e[H"},
        {"an unchanged cell written through before a colour change", {{4, 1, "abc", 0x07}},
         {{4, 1, "x", 0x07}, {4, 3, "Y", 0x1F}}, "\\e7\\e[4dxb\\e[97;44mY\\e8"},
        {"a run in another colour than the cursor's cell", {}, {{5, 1, "HelloWorld", 0x1F}},
         "\\e7\\e[5d\\e[97;44mHelloWorld\\e8"},
        {"two runs in one colour", {}, {{6, 1, "Ab", 0x1F}, {7, 1, "Ab", 0x1F}},
         "\\e7\\e[6d\\e[97;44mAb\\nAb\\e8"},
        {"a run in the cursor cell's colour", {{1, 1, "c", 0x1F}}, {{5, 1, "HelloWorld", 0x1F}},
         "\\e[5dHelloWorld\\e[H"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScreenModel model;
        for (const Text& t : c.shown) putText(model, t.row, t.column, t.text, t.attr);
        Presented p(25, 80, true);
        p.present(model);
        for (const Text& t : c.changes) putText(model, t.row, t.column, t.text, t.attr);
        EXPECT_EQ(printable(p.present(model)), c.bytes) << c.what;
        EXPECT_EQ(differenceFromModel(p.term, model, Palette::Ansi), "") << c.what;
    }
}

TEST(Presenter, CursorMoveAloneTakesTheShortestForm) {
    UsingCaps xterm(xtermCaps(Palette::Ansi));
    struct Case {
        int row, column;
        const char* bytes;
    };
    // clang-format off
    const Case cases[] = {
        {24, 1, "\\e[24d"}, {1, 12, "\\e[12G"}, {1, 3, "  "}, {2, 1, "\\n"}, {3, 1, "\\e[3d"},
        {20, 70, "\\e[20;70H"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScreenModel model;
        Presented p(25, 80, true);
        p.present(model);
        model.cursorRow = static_cast<int16_t>(c.row);
        model.cursorColumn = static_cast<int16_t>(c.column);
        EXPECT_EQ(printable(p.present(model)), c.bytes) << c.row << "," << c.column;
        EXPECT_EQ(printable(p.present(model)), "");
        EXPECT_EQ(differenceFromModel(p.term, model, Palette::Ansi), "");
    }
}

// A row whose tail becomes blank in one colour is erased to its end where the terminal erases
// in that colour; otherwise blanks are written.
TEST(Presenter, BlankTailsAreErasedWhereTheTerminalCan) {
    for (bool bce : {true, false}) {
        TerminalCaps caps = xtermCaps(Palette::Ansi);
        caps.backColourErase = bce;
        UsingCaps using_(caps);
        ScreenModel model;
        putText(model, 3, 1, std::string(80, 'x'), 0x1F);
        Presented p(25, 80, true);
        p.present(model);
        putText(model, 3, 11, std::string(70, ' '), 0x1F);
        std::string bytes = printable(p.present(model));
        EXPECT_EQ(bytes.find("\\e[K") != std::string::npos, bce) << bytes;
        EXPECT_EQ(differenceFromModel(p.term, model, Palette::Ansi), "") << bytes;
    }
}

// Blanks an erase can leave cost a row one erase, not a byte each, also when the ways are
// weighed: a page whose full rows turn short is drawn once in the text colour, and the saved
// cursor brings the bar's colour back at the end, instead of a move back and a colour.
TEST(Presenter, ErasedTailsCountOnceWhenTheWaysAreWeighed) {
    UsingCaps xterm(xtermCaps(Palette::Ansi));
    ScreenModel model;
    fillPage(model, 1);
    for (int row = 2; row < 25; ++row) putText(model, row, 1, std::string(80, 'x'), 0x0F);
    Presented p(25, 80, true);
    p.present(model);
    for (int row = 2; row < 25; ++row) {
        putText(model, row, 1, std::string(80, ' '), 0x0F);
        putText(model, row, 1, "short " + std::to_string(row), 0x0F);
    }
    std::string bytes = printable(p.present(model));
    EXPECT_TRUE(bytes.starts_with("\\e7") && bytes.ends_with("\\e8")) << bytes;
    EXPECT_EQ(differenceFromModel(p.term, model, Palette::Ansi), "") << bytes;
}

// The viewer's moves: a line down, a line up, a page. Only the rows that are new are drawn;
// what stays on the screen is scrolled: in the scrolling region the first screen left set
// between the bars, or by line insert and delete where the terminal has no region. Where the
// terminal saves its cursor, the cursor and its colours come back by a restore.
TEST(Presenter, RowsThatMovedAreScrolledNotRedrawn) {
    struct Case {
        const char* what;
        TerminalCaps caps;
        int from, to;
        size_t most;
        const char* scroll;
    };
    const TerminalCaps xterm = xtermCaps(Palette::Ansi), linesOnly = linesOnlyCaps();
    // clang-format off
    const Case cases[] = {
        {"a line down", xterm, 1, 2, 100, "\\e7\\e[9G2\\e[40m\\e[A\\n"},
        {"a line up", xterm, 2, 1, 100, "\\e7\\e[9G1\\e[40m\\e[2d\\eM\\r"},
        {"a page down", xterm, 1, 21, 1400, "\\e[20S"},
        {"a page up", xterm, 21, 1, 1400, "\\e[2d\\e[20L"},
        {"a line down, no region", linesOnly, 1, 2, 150, "\\e[2d\\e[M\\e[24d\\e[L"},
        {"a line up, no region", linesOnly, 2, 1, 150, "\\e[M\\e[2d\\e[L"},
        {"a page down, no region", linesOnly, 1, 21, 1400, "\\e[20M"},
    };
    // clang-format on
    for (const Case& c : cases) {
        UsingCaps using_(c.caps);
        ScreenModel model;
        fillPage(model, c.from);
        Presented p(25, 80, c.caps.newlineReturns);
        p.present(model);
        fillPage(model, c.to);
        std::string bytes = p.present(model);
        EXPECT_NE(printable(bytes).find(c.scroll), std::string::npos)
            << c.what << ": " << printable(bytes);
        EXPECT_LE(bytes.size(), c.most) << c.what << ": " << printable(bytes);
        EXPECT_EQ(differenceFromModel(p.term, model, Palette::Ansi), "")
            << c.what << ": " << printable(bytes);
    }
}

// A terminal without line insert and delete scrolls inside a scrolling region. One that can
// give its region back without moving the cursor keeps it set for the next scroll; another sets
// it back to the whole terminal at once.
TEST(Presenter, ScrollingRegionWhereNoLineInsert) {
    struct Case {
        bool savesCursor;
        const char* down;
        const char* up;
    };
    // clang-format off
    const Case cases[] = {
        {true, "\\e[A\\eD\\r", "\\e[23A\\eM\\r"},
        {false, "\\e[2;24r\\e[24;1H\\eD\\e[1;25r", "\\e[2;24r\\e[2;1H\\eM\\e[1;25r"},
    };
    // clang-format on
    for (const Case& c : cases) {
        TerminalCaps caps = vt100Caps();
        if (!c.savesCursor) caps.saveCursor = caps.restoreCursor = "";
        UsingCaps vt100(caps);
        ScreenModel model;
        fillPage(model, 10);
        Presented p(25, 80);
        p.present(model);
        fillPage(model, 11);
        std::string bytes = printable(p.present(model));
        EXPECT_NE(bytes.find(c.down), std::string::npos) << bytes;
        EXPECT_EQ(differenceFromModel(p.term, model, Palette::Ansi), "") << bytes;
        fillPage(model, 10);
        bytes = printable(p.present(model));
        EXPECT_NE(bytes.find(c.up), std::string::npos) << bytes;
        EXPECT_EQ(differenceFromModel(p.term, model, Palette::Ansi), "") << bytes;
    }
}

// With a region kept between the bars, no relative move crosses its margins: a line feed at its
// bottom would scroll, and CUU and CUD would stop there. Rows 1 and 25 are the bars.
TEST(Presenter, MovesRespectTheKeptRegion) {
    UsingCaps xterm(xtermCaps(Palette::Ansi));
    struct Case {
        int fromRow, fromColumn, row, column;
        const char* bytes;
    };
    // clang-format off
    const Case cases[] = {
        {24, 1, 25, 1, "\\e[25d"}, {23, 1, 24, 1, "\\n"}, {25, 1, 1, 1, "\\e[H"},
        {2, 5, 1, 5, "\\e[1d"}, {1, 1, 2, 1, "\\n"}, {3, 5, 2, 5, "\\e[A"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScreenModel model;
        fillPage(model, 1);
        model.cursorRow = static_cast<int16_t>(c.fromRow);
        model.cursorColumn = static_cast<int16_t>(c.fromColumn);
        Presented p(25, 80, true);
        p.present(model);
        ASSERT_EQ(p.term.top, 2);
        ASSERT_EQ(p.term.bottom, 24);
        model.cursorRow = static_cast<int16_t>(c.row);
        model.cursorColumn = static_cast<int16_t>(c.column);
        EXPECT_EQ(printable(p.present(model)), c.bytes) << c.fromRow << " to " << c.row;
        EXPECT_EQ(differenceFromModel(p.term, model, Palette::Ansi), "")
            << c.fromRow << " to " << c.row;
    }
}

// Every way out gives the terminal its whole region back, with the cursor where it stood.
TEST(Presenter, RegionGivenBackKeepsTheCursor) {
    UsingCaps xterm(xtermCaps(Palette::Ansi));
    ScreenModel model;
    fillPage(model, 1);
    model.cursorRow = 24;
    model.cursorColumn = 1;
    Presented p(25, 80, true);
    p.present(model);
    ASSERT_EQ(p.term.bottom, 24);
    p.term.feed(regionBackBytes(25));
    EXPECT_EQ(p.term.errors, "");
    EXPECT_EQ(p.term.top, 1);
    EXPECT_EQ(p.term.bottom, 25);
    EXPECT_EQ(p.term.row, 24);
    EXPECT_EQ(p.term.column, 1);
    TerminalCaps noSave = xtermCaps(Palette::Ansi);
    noSave.restoreCursor.clear();
    UsingCaps without(noSave);
    EXPECT_EQ(regionBackBytes(25), "") << "no region is left set where it cannot be given back so";
}

// A screen that changes everywhere is cleared first, in the colour of most of its blanks;
// a small change never clears.
TEST(Presenter, ClearsWhereThatIsCheapest) {
    UsingCaps xterm(xtermCaps(Palette::Ansi));
    ScreenModel model;
    fillPage(model, 1);
    Presented p(25, 80, true);
    std::string first = printable(p.present(model));
    EXPECT_TRUE(first.starts_with("\\e[2;24r\\e[0;97;40m\\e[H\\e[2J")) << first;
    for (int row = 1; row <= 25; ++row) putText(model, row, 1, std::string(80, ' '), 0x4E);
    putText(model, 12, 30, "nothing else", 0x4E);
    std::string blank = printable(p.present(model));
    EXPECT_TRUE(blank.starts_with("\\e[93;41m\\e[H\\e[2J")) << blank;
    EXPECT_EQ(differenceFromModel(p.term, model, Palette::Ansi), "") << blank;
    putText(model, 12, 30, "N", 0x4E);
    EXPECT_EQ(printable(p.present(model)).find("\\e[2J"), std::string::npos);
}

// ---- What the terminal shows --------------------------------------------------------------

TEST(Presenter, TerminalShowsTheModelsColoursInEachPalette) {
    for (Palette palette : {Palette::Ansi, Palette::Xterm256, Palette::Direct}) {
        UsingCaps using_(xtermCaps(palette));
        ScreenModel model;
        Presented p(25, 80, true);
        for (int attr = 0; attr < 256; ++attr)
            model.cells[attr / 80][attr % 80] = Cell{'A', static_cast<uint8_t>(attr)};
        p.present(model);
        EXPECT_EQ(differenceFromModel(p.term, model, palette), "") << static_cast<int>(palette);
        for (int attr = 0; attr < 256; ++attr)
            ASSERT_EQ(p.term.at(attr / 80 + 1, attr % 80 + 1).sgr,
                      sgrOf(static_cast<uint8_t>(attr), palette))
                << "palette " << static_cast<int>(palette) << ", attribute " << attr;
    }
}

// Padding delays go; everything that merely looks like one stays.
TEST(Presenter, CapabilityStringsLoseTheirPadding) {
    struct Case {
        const char* capability;
        const char* bytes;
    };
    // clang-format off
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
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(printable(withoutPadding(c.capability)), c.bytes) << printable(c.capability);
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
    std::array<uint8_t, 16> rows{};
    for (int i = 0; i < 16; ++i) rows[i] = i < 8 ? top : bottom;
    return rows;
}

TEST(Presenter, LoadedGlyphsShowAsQuadrants) {
    struct Case {
        const char* name;
        std::array<uint8_t, 16> bits;
        char32_t glyph;
    };
    std::array<uint8_t, 16> halfTopLeft{};  // 16 of the 32 pixels of the top-left quarter
    for (int i = 0; i < 4; ++i) halfTopLeft[i] = 0xF0;
    std::array<uint8_t, 16> almostHalf = halfTopLeft;
    almostHalf[3] = 0xE0;  // 15 pixels
    // clang-format off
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
    // clang-format on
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
    EXPECT_EQ(printable(p.present(model)), "\\n\\n\\e[9C▀\\e[H");
    std::array<uint8_t, 16> left = bitmap(0xF0, 0xF0);  // the same code loaded again
    std::copy(left.begin(), left.end(), model.glyphs[0xC8]);
    p.present(model);
    EXPECT_EQ(p.term.glyph(3, 10), U'▌');
    model.glyphLoaded[0xC8] = false;
    p.present(model);
    EXPECT_EQ(p.term.glyph(3, 10), U'╚');
}

TEST(Presenter, ShortTerminalShowsTheLastRowAtTheBottom) {
    ScreenModel model;
    fillRows(model);
    Presented p(20, 80);
    p.present(model);
    EXPECT_EQ(p.term.errors, "");
    EXPECT_EQ(p.term.text(1, 1, 7), "row 1  ");
    EXPECT_EQ(p.term.text(19, 1, 7), "row 19 ");
    EXPECT_EQ(p.term.text(20, 1, 7), "row 25 ");
    EXPECT_EQ(p.term.at(20, 1).sgr, sgrOf(25));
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
    EXPECT_EQ(p.term.glyph(2, 1), U' ');  // nothing wrapped onto the next row
    EXPECT_FALSE(p.term.cursorVisible);
}

TEST(Presenter, CellsOutsideTheModelStayBlank) {
    for (const Kind& kind : kinds()) {
        UsingCaps using_(kind.caps);
        ScreenModel model;
        for (int row = 1; row <= 25; ++row) putText(model, row, 1, std::string(80, '#'), 0x1F);
        Presented p(30, 100, kind.onlcr);
        p.present(model);
        EXPECT_EQ(differenceFromModel(p.term, model, kind.caps.palette), "") << kind.name;
        for (int column = 81; column <= 100; ++column)
            EXPECT_EQ(p.term.at(1, column), MiniTerm::Place{})
                << kind.name << ", column " << column;
        // Fewer model rows later: the rows it gave up are blanked in the terminal's colours.
        model.rows = 20;
        p.present(model);
        EXPECT_EQ(differenceFromModel(p.term, model, kind.caps.palette), "") << kind.name;
    }
}

TEST(Presenter, TallerModelThanTerminal) {
    ScreenModel model;
    model.rows = 50;
    fillRows(model);
    Presented p(25, 80);
    p.present(model);
    EXPECT_EQ(p.term.text(25, 1, 6), "row 50");
    EXPECT_EQ(p.term.text(24, 1, 6), "row 24");
}

// A new size, or a terminal whose content is unknown, is cleared and shown whole, its
// scrolling region set back to the whole terminal first.
TEST(Presenter, NewSizeClearsAndShowsTheWholeModel) {
    ScreenModel model;
    fillRows(model);
    Presented p(25, 80);
    p.present(model);
    MiniTerm bigger(30, 90);
    std::string bytes = presentBytes(p.front, model, 30, 90);
    EXPECT_TRUE(printable(bytes).starts_with("\\e[1;30r\\e[0m\\e[H\\e[2J")) << printable(bytes);
    bigger.feed(bytes);
    EXPECT_EQ(differenceFromModel(bigger, model, Palette::Ansi), "");
    frontForget(p.front);
    bytes = presentBytes(p.front, model, 30, 90);
    EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos)
        << "the cursor's state is not known either";
}

// Whatever changes, on every kind of terminal, presenting only the difference leaves the
// terminal showing the model. The changes are those of a viewer: single cells, rows moved by
// whole lines (some changed as they move), blank tails, new colours, a cursor anywhere.
TEST(Presenter, DifferencesAddUpToTheWholeModel) {
    const int sizes[][2] = {{25, 80}, {20, 60}, {50, 80}, {30, 100}};
    for (const Kind& kind : kinds()) {
        UsingCaps using_(kind.caps);
        std::mt19937 random(7);
        ScreenModel model;
        fillPage(model, 1);
        Presented p(25, 80, kind.onlcr);
        for (int round = 0; round < 200; ++round) {
            if (round % 50 == 0) {
                model.rows = static_cast<int16_t>(round % 100 == 0 ? 25 : 50);
                const int* size = sizes[round / 50];
                p = Presented(size[0], size[1], kind.onlcr);
            }
            int top = static_cast<int>(random() % model.rows),
                bottom = static_cast<int>(random() % model.rows);
            if (top > bottom) std::swap(top, bottom);
            int count = static_cast<int>(random() % (bottom - top + 1));
            bool up = random() % 2;
            for (int row = up ? top : bottom; up ? row <= bottom : row >= top; row += up ? 1 : -1) {
                int from = up ? row + count : row - count;
                if (from >= top && from <= bottom)
                    std::copy_n(model.cells[from], 80, model.cells[row]);
                else
                    putText(model, row + 1, 1, std::string(80, ' '),
                            static_cast<uint8_t>(random() % 2 ? 0x0F : 0x1F));
            }
            for (int change = 0; change < 12; ++change) {
                Cell& cell = model.cells[random() % model.rows][random() % 80];
                cell = Cell{static_cast<uint8_t>(random() % 3 ? 'a' + random() % 26 : random()),
                            static_cast<uint8_t>(random() % 4 ? 0x0F : random())};
            }
            if (random() % 4 == 0) {
                int row = static_cast<int>(random() % model.rows) + 1,
                    from = static_cast<int>(random() % 80) + 1;
                putText(model, row, from, std::string(81 - from, ' '),
                        static_cast<uint8_t>(random()));
            }
            model.cursorRow = static_cast<int16_t>(random() % model.rows + 1);
            model.cursorColumn = static_cast<int16_t>(random() % 80 + 1);
            uint8_t code = static_cast<uint8_t>(random());
            model.glyphLoaded[code] = random() % 2;
            for (uint8_t& bits : model.glyphs[code]) bits = static_cast<uint8_t>(random());
            std::string bytes = p.present(model);
            ASSERT_EQ(differenceFromModel(p.term, model, kind.caps.palette), "")
                << kind.name << ", round " << round << ": " << printable(bytes);
        }
    }
}

TEST(Presenter, GeometryMapsRowsBothWays) {
    struct Case {
        int16_t termRows, modelRows, modelRow, termRow;
    };
    // clang-format off
    const Case cases[] = {
        {25, 25, 1, 1}, {25, 25, 25, 25}, {50, 25, 25, 25},
        {20, 25, 19, 19}, {20, 25, 20, 0}, {20, 25, 24, 0}, {20, 25, 25, 20},
        {1, 25, 25, 1}, {1, 25, 1, 0},
    };
    // clang-format on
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
