// The presenter: the model compared with a front buffer of what the terminal shows, and only
// the difference written, as one string of bytes. Several ways of getting there are priced in
// full (cell by cell; the rows that moved scrolled first; the terminal cleared first) and the
// cheapest is sent. Also the glyph map.
#include "platform/presenter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "bytes/cp437.h"
#include "platform/geometry.h"

namespace zelo {

FrontBuffer frontBuffer;

namespace {

// Writing through more unchanged cells than this is never cheaper than moving past them.
constexpr int16_t MaxCellsWrittenThrough = 8;

// What a scroll costs besides the rows it saves, and what drawing a row costs besides its
// cells: estimates for choosing which rows to scroll; the bytes decide in the end.
constexpr int ScrollOverhead = 12;
constexpr int RowOverhead = 4;

// The glyph of every code for one presentation, loaded glyphs included.
using GlyphTable = std::array<char32_t, 256>;

GlyphTable glyphTableOf(const ScreenModel& model) {
    GlyphTable table;
    for (int code = 0; code < 256; ++code)
        table[code] = shownGlyph(model, static_cast<uint8_t>(code));
    return table;
}

ShownCell wantedCell(const ScreenModel& model, const GlyphTable& glyphs, int16_t modelRow,
                     int16_t column) {
    if (modelRow == 0 || column > ScreenColumns) return ShownCell{};
    const Cell& cell = model.cells[modelRow - 1][column - 1];
    return ShownCell{glyphs[cell.ch], cell.attr};
}

// Where a terminal row's cells start in the front buffer's rows-by-columns arrays.
size_t rowStart(const FrontBuffer& front, int16_t row) {
    return static_cast<size_t>(row - 1) * static_cast<size_t>(front.columns);
}

void fillWanted(FrontBuffer& front, const ScreenModel& model) {
    const GlyphTable glyphs = glyphTableOf(model);
    front.wanted.resize(front.cells.size());
    for (int16_t row = 1; row <= front.rows; ++row) {
        int16_t modelRow = modelRowOf(row, front.rows, model.rows);
        ShownCell* want = &front.wanted[rowStart(front, row)];
        for (int16_t column = 1; column <= front.columns; ++column)
            want[column - 1] = wantedCell(model, glyphs, modelRow, column);
    }
}

bool sameAsLast(const ModelSnapshot& last, const ScreenModel& model) {
    return last.valid && last.rows == model.rows && last.cursorRow == model.cursorRow &&
           last.cursorColumn == model.cursorColumn &&
           std::memcmp(last.cells, model.cells, sizeof last.cells) == 0 &&
           std::memcmp(last.glyphLoaded, model.glyphLoaded, sizeof last.glyphLoaded) == 0 &&
           std::memcmp(last.glyphs, model.glyphs, sizeof last.glyphs) == 0;
}

void remember(ModelSnapshot& last, const ScreenModel& model) {
    last.valid = true;
    last.rows = model.rows;
    last.cursorRow = model.cursorRow;
    last.cursorColumn = model.cursorColumn;
    std::memcpy(last.cells, model.cells, sizeof last.cells);
    std::memcpy(last.glyphLoaded, model.glyphLoaded, sizeof last.glyphLoaded);
    std::memcpy(last.glyphs, model.glyphs, sizeof last.glyphs);
}

// ---- Rows -------------------------------------------------------------------------------

const ShownCell* shownRow(const FrontBuffer& front, int16_t row) {
    return &front.cells[rowStart(front, row)];
}

const ShownCell* wantedRow(const FrontBuffer& front, int16_t row) {
    return &front.wanted[rowStart(front, row)];
}

bool sameRow(const ShownCell* a, const ShownCell* b, int16_t columns) {
    return std::equal(a, a + columns, b);
}

bool isBlank(const ShownCell& cell) { return cell.glyph == U' '; }

// An erase leaves this colour only where the terminal erases in the current colour.
bool erasable(uint16_t attr) {
    return !termCaps.eraseLine.empty() && (termCaps.backColourErase || attr == DefaultAttr);
}

// The first column of the row's blank tail in one colour, whether or not an erase can leave it.
int16_t blankTailStart(const ShownCell* want, int16_t columns) {
    const ShownCell& last = want[columns - 1];
    if (!isBlank(last)) return static_cast<int16_t>(columns + 1);
    int16_t start = columns;
    while (start > 1 && want[start - 2] == last) --start;
    return start;
}

// What the shortest move to the right along a row can cost.
size_t cheapestRightMove() {
    constexpr size_t ShortestParameterised = 4;  // CSI, one digit, final
    if (termCaps.cursorRight.empty()) return ShortestParameterised;
    return std::min(penCost(termCaps.cursorRight), ShortestParameterised);
}

// The bytes of writing want[from..to) again in the pen's colour; 0 when a colour changes.
size_t plainRewriteCost(const TermPen& pen, const ShownCell* want, int16_t from, int16_t to,
                        uint16_t nextAttr) {
    if (!pen.attrKnown || nextAttr != pen.attr) return 0;
    size_t bytes = 0;
    for (int16_t c = from; c < to; ++c) {
        if (want[c - 1].attr != pen.attr) return 0;
        char32_t glyph = want[c - 1].glyph;
        bytes += glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : glyph < 0x10000 ? 3 : 4;
    }
    return bytes;
}

void rewrite(TermPen& pen, const ShownCell* want, int16_t from, int16_t to) {
    for (int16_t c = from; c < to; ++c) {
        penAttr(pen, want[c - 1].attr);
        penPut(pen, want[c - 1].glyph);
    }
}

// To a cell of the row: by writing the unchanged cells up to it where that is shorter than a
// move, counting the colour the cell after them needs.
void reach(TermPen& pen, int16_t row, int16_t column, const ShownCell* want, uint16_t nextAttr) {
    bool onRow = pen.rowKnown && pen.columnKnown && !pen.wrapPending && pen.row == row;
    if (onRow && pen.column == column) return;
    bool rightwards = onRow && pen.column < column && column - pen.column <= MaxCellsWrittenThrough;
    size_t plain = rightwards ? plainRewriteCost(pen, want, pen.column, column, nextAttr) : 0;
    if (plain != 0 && !termCaps.moveInColour) plain = 0;  // a move there also resets colours
    if (plain != 0) {
        if (plain <= cheapestRightMove() || plain < penMoveCost(pen, row, column))
            return rewrite(pen, want, pen.column, column);
        return penMove(pen, row, column);
    }
    TermPen moved = penFork(pen);
    penMove(moved, row, column);
    penAttr(moved, nextAttr);
    if (rightwards) {
        TermPen written = penFork(pen);
        rewrite(written, want, pen.column, column);
        penAttr(written, nextAttr);
        if (penCost(written.out) < penCost(moved.out)) return penJoin(pen, std::move(written));
    }
    penJoin(pen, std::move(moved));
}

void drawCells(TermPen& pen, int16_t row, const ShownCell* before, const ShownCell* want,
               int16_t from, int16_t to) {
    for (int16_t column = from; column <= to; ++column) {
        const ShownCell& cell = want[column - 1];
        if (before[column - 1] == cell) continue;
        if (pen.attrKnown && pen.attr == cell.attr && penAt(pen, row, column)) {
            penPut(pen, cell.glyph);  // the next cell of a run: most of any screen
            continue;
        }
        reach(pen, row, column, want, cell.attr);
        penAttr(pen, cell.attr);
        penPut(pen, cell.glyph);
    }
}

// The first column from which erasing to the end of the row does the row's remaining work, or
// 0 when an erase cannot: the tail's blanks in one colour that an erase leaves, from its
// first cell that is not shown yet.
int16_t eraseStart(const ShownCell* before, const ShownCell* want, int16_t columns) {
    int16_t start = blankTailStart(want, columns);
    if (start > columns || !erasable(want[columns - 1].attr)) return 0;
    while (start <= columns && before[start - 1] == want[start - 1]) ++start;
    return start <= columns ? start : int16_t{0};
}

// The row drawn cell by cell, or up to its blank tail and the tail erased, whichever is
// shorter.
void drawRow(TermPen& pen, int16_t row, const ShownCell* before, const ShownCell* want) {
    const int16_t columns = pen.columns;
    int16_t erase = eraseStart(before, want, columns);
    if (erase == 0) return drawCells(pen, row, before, want, 1, columns);
    drawCells(pen, row, before, want, 1, static_cast<int16_t>(erase - 1));
    TermPen cells = penFork(pen);
    drawCells(cells, row, before, want, erase, columns);
    TermPen erased = penFork(pen);
    reach(erased, row, erase, want, want[columns - 1].attr);
    penAttr(erased, want[columns - 1].attr);
    penEraseLine(erased);
    bool eraseCheaper = penCost(erased.out) < penCost(cells.out);
    penJoin(pen, std::move(eraseCheaper ? erased : cells));
}

// The colour a row's drawing starts in, so that the rows can be taken in an order that
// changes colour seldom.
uint16_t firstAttr(const ShownCell* before, const ShownCell* want, int16_t columns) {
    for (int16_t c = 0; c < columns; ++c)
        if (before[c] != want[c]) return want[c].attr;
    return DefaultAttr;
}

// The colour most blank cells of rows first..last must show.
uint16_t commonBlankAttr(const FrontBuffer& front, int16_t first, int16_t last) {
    std::array<int, DefaultAttr + 1> counts{};
    for (int16_t row = first; row <= last; ++row) {
        const ShownCell* want = wantedRow(front, row);
        for (int16_t c = 0; c < front.columns; ++c)
            if (isBlank(want[c])) ++counts[want[c].attr];
    }
    return static_cast<uint16_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// ---- Ways of presenting -----------------------------------------------------------------

enum class Way : uint8_t { Cells, Scroll, Clear };

struct Plan {
    Way way = Way::Cells;
    uint16_t eraseAttr = DefaultAttr;  // the colour a clear or a scroll is sent in
    int16_t top = 0;                   // the rows a scroll moves, and by how many lines
    int16_t bottom = 0;
    int16_t count = 0;
    bool up = false;
};

bool insideScroll(const Plan& plan, int16_t row) {
    return plan.way == Way::Scroll && row >= plan.top && row <= plan.bottom;
}

// What a row shows once the plan's clear or scroll is done; `blank` is an erased row.
const ShownCell* rowBefore(const FrontBuffer& front, const Plan& plan, int16_t row,
                           const std::vector<ShownCell>& blank) {
    if (plan.way == Way::Clear) return blank.data();
    if (!insideScroll(plan, row)) return shownRow(front, row);
    int16_t from = static_cast<int16_t>(plan.up ? row + plan.count : row - plan.count);
    if (from < plan.top || from > plan.bottom) return blank.data();
    return shownRow(front, from);
}

struct RowToDraw {
    int16_t row;
    const ShownCell* before;
};

// The first changed column of a row.
int16_t firstChange(const ShownCell* before, const ShownCell* want, int16_t columns) {
    int16_t c = 0;
    while (c < columns && before[c] == want[c]) ++c;
    return static_cast<int16_t>(c + 1);
}

// What reaching a row's first change in its colour costs from where the pen is.
size_t startCost(TermPen& pen, const FrontBuffer& front, const RowToDraw& r) {
    const ShownCell* want = wantedRow(front, r.row);
    int16_t column = firstChange(r.before, want, front.columns);
    TermPen trial = penFork(pen);
    penMove(trial, r.row, column);
    penAttr(trial, want[column - 1].attr);
    return penCost(trial.out);
}

int16_t cursorRowOn(const TermPen& pen, const ScreenModel& model) {
    return terminalRowOf(model.cursorRow, pen.rows, model.rows);
}

int16_t cursorColumnOf(const ScreenModel& model) {
    return std::clamp<int16_t>(model.cursorColumn, 1, ScreenColumns);
}

// The model's cursor is on a cell the terminal shows.
bool cursorShownOn(const TermPen& pen, const ScreenModel& model) {
    return cursorRowOn(pen, model) != 0 && cursorColumnOf(model) <= pen.columns;
}

// The terminal's cursor where the model's is, by writing the cells before it where that is
// shorter than a move. A write into the last column leaves it waiting there, which is where
// it shows.
void placeCursor(TermPen& pen, const FrontBuffer& front, const ScreenModel& model) {
    if (!cursorShownOn(pen, model)) return;
    int16_t row = cursorRowOn(pen, model);
    int16_t column = cursorColumnOf(model);
    bool waitingThere = pen.wrapPending && pen.rowKnown && pen.row == row && column == pen.columns;
    if (waitingThere) return;
    if (pen.attrKnown)
        reach(pen, row, column, wantedRow(front, row), pen.attr);
    else
        penMove(pen, row, column);
}

// The last two rows in the order that leaves the cursor where the model's is for less.
void drawLastTwo(TermPen& pen, const FrontBuffer& front, const std::vector<RowToDraw>& rows,
                 const ScreenModel& model) {
    TermPen orders[2] = {penFork(pen), penFork(pen)};
    for (int order = 0; order < 2; ++order) {
        for (int i = 0; i < 2; ++i) {
            const RowToDraw& r = rows[(order + i) % 2];
            drawRow(orders[order], r.row, r.before, wantedRow(front, r.row));
        }
        placeCursor(orders[order], front, model);
    }
    bool second = penCost(orders[1].out) < penCost(orders[0].out);
    penJoin(pen, std::move(orders[second ? 1 : 0]));
}

// Each next row the cheapest to start of: the next one down, the first one that starts in the
// pen's colour, or the first one; with `model`, the last two in the better order for its
// cursor. False, and stopped, once the bytes pass `budget`.
bool drawInColourOrder(TermPen& pen, const FrontBuffer& front, std::vector<RowToDraw> rows,
                       const ScreenModel* model = nullptr, size_t budget = SIZE_MAX) {
    while (!rows.empty()) {
        if (pen.out.size() > budget) return false;  // the cost is at least the size
        if (model != nullptr && rows.size() == 2) {
            drawLastTwo(pen, front, rows, *model);
            return true;
        }
        auto below = std::find_if(rows.begin(), rows.end(), [&](const RowToDraw& r) {
            return !pen.rowKnown || r.row >= pen.row;
        });
        auto inColour = std::find_if(rows.begin(), rows.end(), [&](const RowToDraw& r) {
            return pen.attrKnown &&
                   firstAttr(r.before, wantedRow(front, r.row), front.columns) == pen.attr;
        });
        auto pick = below != rows.end() ? below : rows.begin();
        for (auto other : {inColour, rows.begin()})
            if (other != rows.end() && other != pick &&
                startCost(pen, front, *other) < startCost(pen, front, *pick))
                pick = other;
        drawRow(pen, pick->row, pick->before, wantedRow(front, pick->row));
        rows.erase(pick);
    }
    return true;
}

// Before a scroll sent in another colour, the changed rows it leaves alone that start in the
// pen's colour are drawn, so that the colour changes once instead of twice.
void drawOutsideFirst(TermPen& pen, const FrontBuffer& front, const Plan& plan,
                      std::vector<bool>& drawn) {
    if (!pen.attrKnown || pen.attr == plan.eraseAttr) return;
    std::vector<RowToDraw> rows;
    for (int16_t row = 1; row <= front.rows; ++row) {
        const ShownCell* before = shownRow(front, row);
        const ShownCell* want = wantedRow(front, row);
        if (insideScroll(plan, row) || sameRow(before, want, front.columns)) continue;
        if (firstAttr(before, want, front.columns) != pen.attr) continue;
        rows.push_back({row, before});
        drawn[row] = true;
    }
    drawInColourOrder(pen, front, std::move(rows));
}

// A row all in one colour that the row beside it does not start in.
bool isBar(const FrontBuffer& front, int16_t row, int16_t beside) {
    const ShownCell* want = wantedRow(front, row);
    int16_t columns = std::min(front.columns, ScreenColumns);
    bool oneColour = std::all_of(want, want + columns,
                                 [&](const ShownCell& cell) { return cell.attr == want[0].attr; });
    return oneColour && wantedRow(front, beside)[0].attr != want[0].attr;
}

// A terminal whose scrolling region is not known is given one before anything relies on it.
// Where regions stay set, that is the one the next scroll most likely wants, so that the
// scroll needs none: the rows between a bar at the top and one at the bottom, which is where
// a full-screen reader's text moves. Otherwise the whole terminal.
void startRegion(TermPen& pen, const FrontBuffer& front) {
    int16_t last = front.rows;
    bool bars = keepsRegion() && last >= 4 && isBar(front, 1, 2) &&
                isBar(front, last, static_cast<int16_t>(last - 1));
    penRegion(pen, bars ? int16_t{2} : int16_t{1}, bars ? static_cast<int16_t>(last - 1) : last);
}

// The cursor can be saved where the presentation starts and restored at its end, colours and
// all, in place of a move back: the terminal's cursor is known and already where the model's is.
bool cursorRestorable(const TermPen& pen, const ScreenModel& model) {
    return savesCursor() && termCaps.moveInColour && pen.rowKnown && pen.columnKnown &&
           pen.attrKnown && pen.regionKnown && cursorShownOn(pen, model) &&
           cursorRowOn(pen, model) == pen.row && cursorColumnOf(model) == pen.column;
}

// What the next presentation pays for the colour a way leaves: the model's cursor stands where
// a program writes next (the viewer's status line, whose figures change with every move), so
// a way that leaves the pen in another colour than that cell's costs the next one a colour
// change there. Counted with the bytes, it decides between ways that differ by less.
size_t colourLeftCost(const TermPen& pen, const FrontBuffer& front, const ScreenModel& model) {
    if (!cursorShownOn(pen, model)) return 0;
    uint16_t attr = wantedRow(front, cursorRowOn(pen, model))[cursorColumnOf(model) - 1].attr;
    if (pen.attrKnown && pen.attr == attr) return 0;
    return penCost(penAttrBytes(pen.attr, pen.attrKnown, attr));
}

// The plan's bytes, from a pen in the state of `start`; none when the terminal cannot scroll
// as the plan needs, or once they cost more than `budget`. A terminal of unknown content may
// also have been left with a scrolling region. With `restore`, the cursor saved first and
// restored last takes it back to where the model's cursor is.
std::optional<TermPen> runPlan(const FrontBuffer& front, const Plan& plan, TermPen& start,
                               bool unknown, const ScreenModel& model, size_t budget,
                               bool restore) {
    TermPen pen = penFork(start);
    std::vector<bool> drawn(static_cast<size_t>(front.rows) + 1, false);
    if (unknown) startRegion(pen, front);
    if (restore) pen.out += termCaps.saveCursor;
    if (plan.way == Way::Scroll) {
        drawOutsideFirst(pen, front, plan, drawn);
        if (termCaps.backColourErase) penAttr(pen, plan.eraseAttr);
        if (!penScroll(pen, plan.top, plan.bottom, plan.count, plan.up)) return std::nullopt;
    }
    if (plan.way == Way::Clear) {
        penAttr(pen, plan.eraseAttr);
        penClear(pen);
    }
    const std::vector<ShownCell> blank(static_cast<size_t>(front.columns),
                                       ShownCell{U' ', penEraseAttr(pen)});
    std::vector<RowToDraw> rows;
    for (int16_t row = 1; row <= front.rows; ++row) {
        const ShownCell* before = rowBefore(front, plan, row, blank);
        if (!drawn[row] && !sameRow(before, wantedRow(front, row), front.columns))
            rows.push_back({row, before});
    }
    if (!drawInColourOrder(pen, front, std::move(rows), restore ? nullptr : &model, budget))
        return std::nullopt;
    if (!restore) {
        placeCursor(pen, front, model);
        return pen;
    }
    pen.out += termCaps.restoreCursor;
    pen.row = start.row;
    pen.column = start.column;
    pen.rowKnown = pen.columnKnown = true;
    pen.wrapPending = start.wrapPending;  // kept or not: the next move treats it as kept
    pen.attr = start.attr;
    return pen;
}

// ---- Finding rows that moved ------------------------------------------------------------

uint64_t rowHash(const ShownCell* cells, int16_t columns) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (int16_t c = 0; c < columns; ++c) {
        hash = (hash ^ cells[c].glyph) * 1099511628211ull;
        hash = (hash ^ cells[c].attr) * 1099511628211ull;
    }
    return hash;
}

// About what drawing `want` over `before` costs: a byte for every changed cell and for every
// unchanged one between changes close together, a move to the first change and past every
// longer gap, and a changed blank tail erased.
int estimatedCost(const ShownCell* before, const ShownCell* want, int16_t columns) {
    constexpr int MoveCost = 4;
    constexpr int GapWrittenThrough = 4;
    int16_t tail = blankTailStart(want, columns);
    int cost = 0, gap = 0;
    bool started = false;
    for (int16_t c = 0; c < columns; ++c) {
        if (before[c] == want[c]) {
            gap += started;
            continue;
        }
        if (c + 1 >= tail && erasable(want[columns - 1].attr))
            return cost + (gap > 0 || !started ? MoveCost : 0) + 3;
        cost += 1 + (!started ? (c == 0 ? 0 : MoveCost)
                              : std::min(gap, gap > GapWrittenThrough ? MoveCost : gap));
        started = true;
        gap = 0;
    }
    return cost;
}

// What the search for moved rows knows of rows 1..rows, indexed by row.
struct RowFacts {
    int16_t rows = 0;
    std::vector<uint64_t> shownHash, wantedHash;
    std::vector<int> saved;      // what drawing the row over what it shows would cost
    std::vector<int> fromBlank;  // what drawing the row over a blank row would cost
};

RowFacts rowFactsOf(const FrontBuffer& front, int16_t rows) {
    RowFacts facts;
    facts.rows = rows;
    facts.shownHash.resize(rows + 1);
    facts.wantedHash.resize(rows + 1);
    facts.saved.resize(rows + 1);
    facts.fromBlank.resize(rows + 1);
    std::vector<ShownCell> blank(static_cast<size_t>(front.columns));
    for (int16_t row = 1; row <= rows; ++row) {
        const ShownCell* shown = shownRow(front, row);
        const ShownCell* want = wantedRow(front, row);
        facts.shownHash[row] = rowHash(shown, front.columns);
        facts.wantedHash[row] = rowHash(want, front.columns);
        std::fill(blank.begin(), blank.end(), ShownCell{U' ', want[front.columns - 1].attr});
        bool same = sameRow(shown, want, front.columns);
        facts.fromBlank[row] = estimatedCost(blank.data(), want, front.columns) + RowOverhead;
        facts.saved[row] = same ? 0
                                : std::min(estimatedCost(shown, want, front.columns) + RowOverhead,
                                           facts.fromBlank[row]);
    }
    return facts;
}

struct Candidate {
    int score = 0;
    Plan plan;
};

// Want rows a..b each equal the shown row `count` further down (up) or up. The end of the run
// away from the rows that come in blank loses its rows that need no move; the scroll saves
// drawing the moved rows and costs drawing the rows that come in blank where they were right.
void scoreRun(const RowFacts& facts, int16_t a, int16_t b, int16_t count, bool up,
              Candidate& best) {
    while (up && a <= b && facts.saved[a] == 0) ++a;
    while (!up && b >= a && facts.saved[b] == 0) --b;
    if (a > b) return;
    int16_t top = static_cast<int16_t>(up ? a : a - count);
    int16_t bottom = static_cast<int16_t>(up ? b + count : b);
    int16_t firstNew = static_cast<int16_t>(up ? b + 1 : top);
    int score = -ScrollOverhead;
    for (int16_t row = a; row <= b; ++row) score += facts.saved[row];
    for (int16_t row = firstNew; row < firstNew + count; ++row)
        score -= facts.fromBlank[row] - std::min(facts.saved[row], facts.fromBlank[row]);
    if (score > best.score)
        best = Candidate{score, Plan{Way::Scroll, DefaultAttr, top, bottom, count, up}};
}

bool rowMovedFrom(const FrontBuffer& front, const RowFacts& facts, int16_t row, int16_t from) {
    return from >= 1 && from <= facts.rows && facts.wantedHash[row] == facts.shownHash[from] &&
           sameRow(wantedRow(front, row), shownRow(front, from), front.columns);
}

// The best scroll of the rows that show the model, if one pays.
std::optional<Plan> findScroll(const FrontBuffer& front, int16_t rows) {
    RowFacts facts = rowFactsOf(front, rows);
    Candidate best;
    for (int16_t count = 1; count < rows; ++count) {
        for (bool up : {true, false}) {
            int16_t runStart = 0;
            for (int16_t row = 1; row <= rows + 1; ++row) {
                int16_t from = static_cast<int16_t>(up ? row + count : row - count);
                bool moved = row <= rows && rowMovedFrom(front, facts, row, from);
                if (moved && runStart == 0) runStart = row;
                if (moved || runStart == 0) continue;
                scoreRun(facts, runStart, static_cast<int16_t>(row - 1), count, up, best);
                runStart = 0;
            }
        }
    }
    if (best.score <= 0) return std::nullopt;
    Plan plan = best.plan;
    int16_t firstNew = static_cast<int16_t>(plan.up ? plan.bottom - plan.count + 1 : plan.top);
    plan.eraseAttr =
        commonBlankAttr(front, firstNew, static_cast<int16_t>(firstNew + plan.count - 1));
    return plan;
}

// Fewer bytes than a plan can possibly take: every cell it must change takes a byte, except
// that one erase, which costs at least its own bytes, can stand for a row's changed blanks.
size_t leastBytes(const FrontBuffer& front, const Plan& plan) {
    const size_t eraseBytes = termCaps.eraseLine.empty() ? SIZE_MAX : penCost(termCaps.eraseLine);
    const ShownCell cleared{U' ', plan.eraseAttr};
    size_t bytes = 0;
    for (int16_t row = 1; row <= front.rows; ++row) {
        if (insideScroll(plan, row)) continue;
        const ShownCell* shown = shownRow(front, row);
        const ShownCell* want = wantedRow(front, row);
        size_t cells = 0, blanks = 0;
        for (int16_t c = 0; c < front.columns; ++c) {
            if ((plan.way == Way::Clear ? cleared : shown[c]) == want[c]) continue;
            ++(isBlank(want[c]) ? blanks : cells);
        }
        bytes += cells + std::min(blanks, eraseBytes);
    }
    return bytes;
}

// The likely cheapest first, so that the others can stop as soon as they cost more.
std::vector<Plan> plansFor(const FrontBuffer& front, const ScreenModel& model, bool known) {
    std::vector<Plan> plans;
    if (known) {
        int16_t modelRowsShown = std::min(front.rows, model.rows);
        if (std::optional<Plan> scroll = findScroll(front, modelRowsShown))
            plans.push_back(*scroll);
        plans.push_back(Plan{});
    }
    uint16_t blankAttr = commonBlankAttr(front, 1, front.rows);
    if (termCaps.backColourErase && blankAttr != DefaultAttr)
        plans.push_back(Plan{Way::Clear, blankAttr});
    plans.push_back(Plan{Way::Clear, DefaultAttr});
    return plans;
}

void startUnknown(FrontBuffer& front, int16_t termRows, int16_t termColumns) {
    front.rows = termRows;
    front.columns = termColumns;
    front.cells.assign(static_cast<size_t>(termRows) * termColumns, ShownCell{});
    front.pen = TermPen{};
    front.pen.rows = termRows;
    front.pen.columns = termColumns;
}

void showCursor(FrontBuffer& front, std::string& out, bool shown) {
    if (front.cursorShownKnown && front.cursorShown == shown) return;
    out += shown ? termCaps.showCursor : termCaps.hideCursor;
    front.cursorShown = shown;
    front.cursorShownKnown = true;
}

}  // namespace

void frontForget(FrontBuffer& front) {
    front.rows = 0;
    front.columns = 0;
    front.cells.clear();
    front.pen = TermPen{};
    front.cursorShownKnown = false;
    front.last.valid = false;
}

std::string presentBytes(FrontBuffer& front, const ScreenModel& model, int16_t termRows,
                         int16_t termColumns) {
    bool known = front.rows == termRows && front.columns == termColumns;
    if (known && sameAsLast(front.last, model)) return {};
    if (!known) startUnknown(front, termRows, termColumns);
    fillWanted(front, model);
    std::optional<TermPen> best;
    size_t bestScore = SIZE_MAX;
    bool restorable = known && cursorRestorable(front.pen, model);
    for (const Plan& plan : plansFor(front, model, known)) {
        for (bool restore : {false, true}) {
            if (restore && !restorable) continue;
            if (best && leastBytes(front, plan) >= bestScore) continue;
            std::optional<TermPen> pen =
                runPlan(front, plan, front.pen, !known, model, bestScore, restore);
            if (!pen) continue;
            size_t score = penCost(pen->out) + colourLeftCost(*pen, front, model);
            if (score < bestScore) {
                best = std::move(pen);
                bestScore = score;
            }
        }
    }
    std::string out = std::move(best->out);
    best->out.clear();
    front.pen = std::move(*best);
    front.cells.swap(front.wanted);
    showCursor(front, out, cursorShownOn(front.pen, model));
    remember(front.last, model);
    return out;
}

}  // namespace zelo
