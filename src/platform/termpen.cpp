// The pen: every way the terminal's capabilities offer to reach a cell, colour the next
// character, erase and scroll, priced in the bytes they put on the line, and the cheapest taken.
// A terminal leaves some positions undefined (after csr, il and dl, and while a write into the
// last column waits to wrap); the pen then forgets what it cannot know.
#include "platform/termpen.h"

#include <algorithm>

#include "bytes/cp437.h"

// term.h names every capability as a macro; only tiparm is wanted here.
#include <term.h>
#undef bell
#undef columns
#undef lines

namespace zelo {

TerminalCaps termCaps;

namespace {

// Relative moves repeated more often than this are never the cheapest.
constexpr int MaxRepeats = 8;

bool has(const std::string& capability) { return !capability.empty(); }

void appendNumber(std::string& out, int value) {
    char digits[12];
    int length = 0;
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) out += '-';
    while (length > 0) out += digits[--length];
}

// The parameterised strings of ANSI terminals, CSI [%i] %p1%d [;%p2%d] final, are
// priced and expanded here directly: the presenter prices many moves for every one it sends,
// and tiparm is slow for that. Anything else goes through tiparm.
struct AnsiForm {
    bool plusOne;
    char final;
};

bool ansiForm(const std::string& capability, int parameters, AnsiForm& form) {
    std::string_view rest = capability;
    if (!rest.starts_with("\x1b[")) return false;
    rest.remove_prefix(2);
    form.plusOne = rest.starts_with("%i");
    if (form.plusOne) rest.remove_prefix(2);
    if (!rest.starts_with("%p1%d")) return false;
    rest.remove_prefix(5);
    if (parameters == 2) {
        if (!rest.starts_with(";%p2%d")) return false;
        rest.remove_prefix(6);
    }
    if (rest.size() != 1 || rest[0] < 0x40 || rest[0] > 0x7E) return false;
    form.final = rest[0];
    return true;
}

size_t digitsOf(int value) {
    size_t digits = value < 0 ? 2 : 1;
    for (int rest = value < 0 ? -value : value; rest >= 10; rest /= 10) ++digits;
    return digits;
}

std::string withParameters(const std::string& capability, int first, int second, int parameters) {
    AnsiForm form{};
    if (ansiForm(capability, parameters, form)) {
        int add = form.plusOne ? 1 : 0;
        std::string out = "\x1b[";
        appendNumber(out, first + add);
        if (parameters == 2) {
            out += ';';
            appendNumber(out, second + add);
        }
        return out += form.final;
    }
    const char* bytes = parameters == 2 ? tiparm(capability.c_str(), first, second)
                                        : tiparm(capability.c_str(), first);
    return bytes != nullptr ? bytes : "";
}

size_t parameterCost(const std::string& capability, int first, int second, int parameters) {
    AnsiForm form{};
    if (!ansiForm(capability, parameters, form))
        return penCost(withParameters(capability, first, second, parameters));
    int add = form.plusOne ? 1 : 0;
    size_t cost = 3 + digitsOf(first + add);
    return parameters == 2 ? cost + 1 + digitsOf(second + add) : cost;
}

std::string withParameter(const std::string& capability, int value) {
    return withParameters(capability, value, 0, 1);
}

std::string withParameters(const std::string& capability, int first, int second) {
    return withParameters(capability, first, second, 2);
}

std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// The length of the padding delay at the start of text, 0 when it starts with none: "$<", a
// number of milliseconds (digits, at most one point), the "*" and "/" flags, ">".
size_t paddingLength(std::string_view text) {
    if (!text.starts_with("$<")) return 0;
    size_t end = text.find('>');
    if (end == std::string_view::npos) return 0;
    std::string_view delay = text.substr(2, end - 2);
    size_t flags = std::min(delay.find_first_of("*/"), delay.size());
    std::string_view number = delay.substr(0, flags);
    bool isNumber = number.find_first_not_of("0123456789.") == std::string_view::npos &&
                    std::count(number.begin(), number.end(), '.') <= 1 &&
                    number.find_first_of("0123456789") != std::string_view::npos;
    bool onlyFlags = delay.substr(flags).find_first_not_of("*/") == std::string_view::npos;
    return isNumber && onlyFlags ? end + 1 : 0;
}

// ---- Cursor moves -----------------------------------------------------------------------

const std::string LineFeed = "\n";

// One part of a move: a capability with a parameter, or a capability sent `repeats` times.
struct Piece {
    const std::string* capability = nullptr;  // none: the part sends nothing
    int parameter = 0;
    int repeats = 0;
};

size_t costOf(const Piece& piece) {
    if (piece.capability == nullptr) return 0;
    if (piece.repeats > 0) return penCost(*piece.capability) * static_cast<size_t>(piece.repeats);
    return parameterCost(*piece.capability, piece.parameter, 0, 1);
}

void append(std::string& out, const Piece& piece) {
    if (piece.capability == nullptr) return;
    if (piece.repeats == 0) out += withParameter(*piece.capability, piece.parameter);
    for (int i = 0; i < piece.repeats; ++i) out += *piece.capability;
}

// Where a vertical part leaves the column: known at `column`, or unknown.
struct Column {
    bool known;
    int16_t column;
};

struct Vertical {
    Piece piece;
    Column after;
};

// A relative move from the pen's row to `row` that a margin of the scrolling region stops, or
// for a line feed turns into a scroll: downwards past the bottom margin from a row not below
// it, upwards past the top margin from a row not above it. With the region unknown, any.
bool crossesMargin(const TermPen& pen, int16_t row) {
    if (!pen.regionKnown) return true;
    if (row > pen.row) return pen.row <= pen.regionBottom && row > pen.regionBottom;
    return pen.row >= pen.regionTop && row < pen.regionTop;
}

// The ways from the pen's row to `row`, each with what it leaves of the column; `count` of
// them in `ways`. A column waiting to wrap counts as unknown, and a LF is sent then only where
// the line puts a CR before it, which ends the wait.
int verticalWays(const TermPen& pen, int16_t row, Vertical ways[6]) {
    int count = 0;
    Column same{pen.columnKnown && !pen.wrapPending, pen.column};
    if (has(termCaps.rowAddress)) ways[count++] = {{&termCaps.rowAddress, row - 1, 0}, same};
    if (!pen.rowKnown) return count;
    int distance = row - pen.row;
    if (distance == 0) ways[count++] = {{}, same};
    if (crossesMargin(pen, row)) return count;
    bool lineFeeds = termCaps.plainLineControls && (!pen.wrapPending || termCaps.newlineReturns);
    if (distance > 0 && distance <= MaxRepeats && lineFeeds)
        ways[count++] = {{&LineFeed, 0, distance},
                         termCaps.newlineReturns ? Column{true, 1} : same};
    if (distance > 0 && has(termCaps.cursorDownBy))
        ways[count++] = {{&termCaps.cursorDownBy, distance, 0}, same};
    if (distance > 0 && distance <= MaxRepeats && has(termCaps.cursorDown) &&
        termCaps.cursorDown != LineFeed)
        ways[count++] = {{&termCaps.cursorDown, 0, distance}, same};
    if (distance < 0 && has(termCaps.cursorUpBy))
        ways[count++] = {{&termCaps.cursorUpBy, -distance, 0}, same};
    if (distance < 0 && -distance <= MaxRepeats && has(termCaps.cursorUp))
        ways[count++] = {{&termCaps.cursorUp, 0, -distance}, same};
    return count;
}

struct Horizontal {
    bool found = false;
    bool carriageReturn = false;  // sent first
    Piece piece;
    size_t cost = 0;
};

void keepCheaper(Horizontal& best, bool carriageReturn, Piece piece) {
    size_t cost = costOf(piece) + (carriageReturn ? penCost(termCaps.carriageReturn) : 0);
    if (best.found && cost >= best.cost) return;
    best = Horizontal{true, carriageReturn, piece, cost};
}

// The cheapest way along the row from `from`, or from column 1 after a CR, to `column`.
void horizontalWays(Column from, int16_t column, bool carriageReturn, Horizontal& best) {
    if (from.known && from.column == column) keepCheaper(best, carriageReturn, {});
    if (has(termCaps.columnAddress))
        keepCheaper(best, carriageReturn, {&termCaps.columnAddress, column - 1, 0});
    if (!from.known) return;
    int distance = column - from.column;
    if (distance > 0 && has(termCaps.cursorRightBy))
        keepCheaper(best, carriageReturn, {&termCaps.cursorRightBy, distance, 0});
    if (distance > 0 && distance <= MaxRepeats && has(termCaps.cursorRight))
        keepCheaper(best, carriageReturn, {&termCaps.cursorRight, 0, distance});
    if (distance < 0 && has(termCaps.cursorLeftBy))
        keepCheaper(best, carriageReturn, {&termCaps.cursorLeftBy, -distance, 0});
    if (distance < 0 && -distance <= MaxRepeats && has(termCaps.cursorLeft))
        keepCheaper(best, carriageReturn, {&termCaps.cursorLeft, 0, -distance});
}

Horizontal cheapestAlongRow(Column from, int16_t column) {
    Horizontal best;
    horizontalWays(from, column, false, best);
    if (termCaps.plainLineControls && has(termCaps.carriageReturn))
        horizontalWays(Column{true, 1}, column, true, best);
    return best;
}

// The cheapest move: its cost, and the parts it is made of (no vertical part: an absolute
// address, `home` telling which).
struct Move {
    size_t cost;
    bool home;
    const Vertical* vertical;
    Horizontal horizontal;
};

Move cheapestMove(int16_t row, int16_t column, const Vertical* ways, int count) {
    Move best{parameterCost(termCaps.cursorAddress, row - 1, column - 1, 2), false, nullptr, {}};
    if (row == 1 && column == 1 && has(termCaps.cursorHome) &&
        penCost(termCaps.cursorHome) < best.cost)
        best = Move{penCost(termCaps.cursorHome), true, nullptr, {}};
    for (int i = 0; i < count; ++i) {
        Horizontal horizontal = cheapestAlongRow(ways[i].after, column);
        size_t cost = costOf(ways[i].piece) + horizontal.cost;
        if (horizontal.found && cost < best.cost) best = Move{cost, false, &ways[i], horizontal};
    }
    return best;
}

std::string moveBytes(const Move& move, int16_t row, int16_t column) {
    if (move.vertical == nullptr) return move.home ? termCaps.cursorHome : cursorBytes(row, column);
    std::string out;
    append(out, move.vertical->piece);
    if (move.horizontal.carriageReturn) out += termCaps.carriageReturn;
    append(out, move.horizontal.piece);
    return out;
}

// The cheapest way to a row, whatever column that leaves.
std::string cheapestRowMove(const TermPen& pen, int16_t row, Column& after) {
    size_t bestCost = parameterCost(termCaps.cursorAddress, row - 1, 0, 2);
    Vertical ways[6];
    int count = verticalWays(pen, row, ways);
    const Vertical* best = nullptr;
    for (int i = 0; i < count; ++i) {
        if (costOf(ways[i].piece) >= bestCost) continue;
        bestCost = costOf(ways[i].piece);
        best = &ways[i];
    }
    after = best != nullptr ? best->after : Column{true, 1};
    if (best == nullptr) return cursorBytes(row, 1);
    std::string out;
    append(out, best->piece);
    return out;
}

// A terminal that may not move in colour is reset first.
void beforeMove(TermPen& pen) {
    if (termCaps.moveInColour || (pen.attrKnown && pen.attr == DefaultAttr)) return;
    pen.out += termCaps.resetAttributes;
    pen.attr = DefaultAttr;
    pen.attrKnown = true;
}

void moveToRow(TermPen& pen, int16_t row) {
    if (pen.rowKnown && pen.row == row && !pen.wrapPending) return;
    Column after{};
    std::string bytes = cheapestRowMove(pen, row, after);
    if (!bytes.empty()) beforeMove(pen);
    pen.out += bytes;
    pen.row = row;
    pen.rowKnown = true;
    pen.column = after.column;
    pen.columnKnown = after.known;
    pen.wrapPending = false;
}

// ---- Scrolling --------------------------------------------------------------------------

std::string lineOperation(const std::string& one, const std::string& many, int count) {
    if (count == 1 && has(one)) return one;
    if (has(many)) return withParameter(many, count);
    return has(one) ? repeated(one, count) : "";
}

// Line insert and delete, which work from the cursor's row to the bottom of the terminal's
// scrolling region: `count` rows deleted where the content leaves the rows and as many
// inserted where blank rows come in, which leaves the region's rows below them in place.
// Up: delete at the top, insert above the rows below. Down: delete above the rows below
// first, so that nothing below is pushed out of the region, then insert at the top. A region
// that does not hold the rows is first made the whole terminal.
bool scrollByLines(TermPen& pen, int16_t top, int16_t bottom, int16_t count, bool up) {
    std::string insert = lineOperation(termCaps.insertLine, termCaps.insertLines, count);
    std::string remove = lineOperation(termCaps.deleteLine, termCaps.deleteLines, count);
    bool holds = pen.regionKnown && pen.regionTop <= top && bottom <= pen.regionBottom;
    if (!holds) penRegion(pen, 1, pen.rows);
    bool rowsBelow = bottom < pen.regionBottom;
    if (remove.empty() || (insert.empty() && (rowsBelow || !up))) return false;
    int16_t firstBelowInner = static_cast<int16_t>(bottom - count + 1);
    if (!up && rowsBelow) {
        moveToRow(pen, firstBelowInner);
        pen.out += remove;
    }
    moveToRow(pen, top);
    pen.out += up ? remove : insert;
    if (up && rowsBelow) {
        moveToRow(pen, firstBelowInner);
        pen.out += insert;
    }
    pen.columnKnown = false;
    return true;
}

void forgetCursor(TermPen& pen) {
    pen.rowKnown = false;
    pen.columnKnown = false;
    pen.wrapPending = false;
}

// The scroll itself, in a region that is top..bottom: index or reverse index at its edge, or
// the parameterised scroll from any row inside it.
void scrollRegionBy(TermPen& pen, int16_t top, int16_t bottom, const std::string& scroll,
                    bool atEdge, bool up) {
    bool inside = pen.rowKnown && pen.row >= top && pen.row <= bottom;
    if (atEdge || !inside) moveToRow(pen, up ? bottom : top);
    pen.out += scroll;
    bool returns = termCaps.newlineReturns && scroll.find('\n') != std::string::npos;
    if (returns) pen.column = 1;
    pen.columnKnown = pen.columnKnown || returns;
    pen.wrapPending = false;
}

// A scrolling region scrolled by `count` lines. The region is set only where the terminal's is
// another; it stays set where the terminal keeps regions.
bool scrollInRegion(TermPen& pen, int16_t top, int16_t bottom, int16_t count, bool up) {
    const std::string& one = up ? termCaps.scrollForward : termCaps.scrollReverse;
    const std::string& many = up ? termCaps.scrollForwardBy : termCaps.scrollReverseBy;
    bool wholeTerminal = top == 1 && bottom == pen.rows;
    bool regionThere = pen.regionKnown && pen.regionTop == top && pen.regionBottom == bottom;
    bool oneUsable =
        has(one) && (termCaps.plainLineControls || one.find_first_of("\r\n") == std::string::npos);
    bool edge = oneUsable && (count == 1 || !has(many) || count <= MaxRepeats);
    if ((!edge && !has(many)) || (!regionThere && !has(termCaps.scrollRegion))) return false;
    if (!regionThere) penRegion(pen, top, bottom);
    TermPen atEdge = penFork(pen);
    TermPen inside = penFork(pen);
    if (edge) scrollRegionBy(atEdge, top, bottom, repeated(one, count), true, up);
    if (has(many)) scrollRegionBy(inside, top, bottom, withParameter(many, count), false, up);
    bool edgeCheaper = edge && (!has(many) || penCost(atEdge.out) <= penCost(inside.out));
    penJoin(pen, std::move(edgeCheaper ? atEdge : inside));
    if (!wholeTerminal && !keepsRegion()) penRegion(pen, 1, pen.rows);
    return true;
}

}  // namespace

std::string withoutPadding(std::string_view capability) {
    std::string out;
    for (size_t at = 0; at < capability.size();) {
        size_t padding = paddingLength(capability.substr(at));
        if (padding == 0) out += capability[at];
        at += std::max<size_t>(padding, 1);
    }
    return out;
}

bool savesCursor() {
    return termCaps.saveCursor ==
               "\x1b"
               "7" &&
           termCaps.restoreCursor ==
               "\x1b"
               "8";
}

bool keepsRegion() { return savesCursor() && has(termCaps.scrollRegion); }

TermPen penFork(TermPen& pen) {
    std::string out = std::move(pen.out);
    pen.out.clear();
    TermPen branch = pen;
    pen.out = std::move(out);
    return branch;
}

void penJoin(TermPen& pen, TermPen&& branch) {
    std::string out = std::move(pen.out);
    out += branch.out;
    pen = std::move(branch);
    pen.out = std::move(out);
}

size_t penCost(std::string_view text) {
    if (!termCaps.newlineReturns) return text.size();
    return text.size() + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool penAt(const TermPen& pen, int16_t row, int16_t column) {
    return pen.rowKnown && pen.columnKnown && !pen.wrapPending && pen.row == row &&
           pen.column == column;
}

size_t penMoveCost(const TermPen& pen, int16_t row, int16_t column) {
    if (penAt(pen, row, column)) return 0;
    Vertical ways[6];
    int count = verticalWays(pen, row, ways);
    return cheapestMove(row, column, ways, count).cost;
}

void penMove(TermPen& pen, int16_t row, int16_t column) {
    if (penAt(pen, row, column)) return;
    Vertical ways[6];
    int count = verticalWays(pen, row, ways);
    std::string bytes = moveBytes(cheapestMove(row, column, ways, count), row, column);
    beforeMove(pen);
    pen.out += bytes;
    pen.row = row;
    pen.column = column;
    pen.rowKnown = pen.columnKnown = true;
    pen.wrapPending = false;
}

void penAttr(TermPen& pen, uint16_t attr) {
    if (pen.attrKnown && pen.attr == attr) return;
    pen.out += penAttrBytes(pen.attr, pen.attrKnown, attr);
    pen.attr = attr;
    pen.attrKnown = true;
}

std::string penAttrBytes(uint16_t from, bool fromKnown, uint16_t to) {
    if (termCaps.palette == Palette::Mono)
        return monoAttributeBytes(termCaps.monoStrings, termCaps.resetAttributes, from, fromKnown,
                                  to);
    return attributeBytes(termCaps.palette, termCaps.resetAttributes, from, fromKnown, to);
}

void penPut(TermPen& pen, char32_t glyph) {
    if (glyph < 0x80)
        pen.out += static_cast<char>(glyph);
    else
        appendUtf8(pen.out, glyph);
    if (pen.column < pen.columns) {
        ++pen.column;
    } else if (termCaps.autoMargins && termCaps.wrapWaits) {
        pen.wrapPending = true;
    } else if (termCaps.autoMargins) {
        forgetCursor(pen);
    }
}

uint16_t penEraseAttr(const TermPen& pen) {
    if (!pen.attrKnown) return DefaultAttr;
    return termCaps.backColourErase || pen.attr == DefaultAttr ? pen.attr : DefaultAttr;
}

void penEraseLine(TermPen& pen) { pen.out += termCaps.eraseLine; }

void penClear(TermPen& pen) {
    beforeMove(pen);
    pen.out += termCaps.clearScreen;
    pen.row = pen.column = 1;
    pen.rowKnown = pen.columnKnown = true;
    pen.wrapPending = false;
}

bool penScroll(TermPen& pen, int16_t top, int16_t bottom, int16_t count, bool up) {
    TermPen byLines = penFork(pen);
    TermPen inRegion = penFork(pen);
    bool lines = scrollByLines(byLines, top, bottom, count, up);
    bool region = scrollInRegion(inRegion, top, bottom, count, up);
    if (!lines && !region) return false;
    bool linesCheaper = lines && (!region || penCost(byLines.out) <= penCost(inRegion.out));
    penJoin(pen, std::move(linesCheaper ? byLines : inRegion));
    return true;
}

void penRegion(TermPen& pen, int16_t top, int16_t bottom) {
    pen.regionKnown = true;
    if (!has(termCaps.scrollRegion)) {
        pen.regionTop = 1;  // nothing can have set one that this cannot set back
        pen.regionBottom = pen.rows;
        return;
    }
    beforeMove(pen);
    pen.out += withParameters(termCaps.scrollRegion, top - 1, bottom - 1);
    pen.regionTop = top;
    pen.regionBottom = bottom;
    forgetCursor(pen);
}

// The ANSI form without parameters is the whole terminal whatever its size, even after a
// resize that the program has not seen yet.
std::string regionBackBytes(int16_t rows) {
    if (!keepsRegion()) return {};
    AnsiForm form{};
    bool ansi = ansiForm(termCaps.scrollRegion, 2, form) && form.final == 'r';
    std::string whole = ansi ? "\x1b[r" : withParameters(termCaps.scrollRegion, 0, rows - 1);
    return termCaps.saveCursor + whole + termCaps.restoreCursor;
}

std::string cursorBytes(int16_t row, int16_t column) {
    return withParameters(termCaps.cursorAddress, row - 1, column - 1);
}

}  // namespace zelo
