// A file's bytes made the text of a document in one pass, block by block: read as characters
// (UTF-8, Windows-1252 or Latin-1), terminal escape sequences and backspace overstrike turned
// into the plain text, letters composed with their accents, the characters written in CP437
// with look-alikes for those it lacks, its lines ended CR LF with tabs expanded, and the line
// ends the index records. Each stage keeps what a later byte may still change, and no more.
#include "convert/convert.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "bytes/cp437.h"
#include "convert/unicode_tables.h"

namespace zelo {

namespace {

constexpr unsigned char EndOfFile = 26;
constexpr uint32_t Backspace = 8;
constexpr uint32_t Escape = 27;
constexpr uint32_t Bell = 7;
constexpr unsigned char Utf8Mark[] = {0xEF, 0xBB, 0xBF};

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F, where it puts punctuation, letters
// and symbols instead of the C1 controls. The five bytes it leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stay the C1 controls of the same number, which CP437 lacks, so they are
// counted and named like any other such character.
// clang-format off
constexpr uint16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,   // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,   // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,   // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,   // 0x98
};
// clang-format on

bool isLineEnd(uint32_t c) { return c == '\r' || c == '\n'; }

// A character that takes a column: neither a control nor a line end.
bool isShown(uint32_t c) { return c >= 0x20 && c != 0x7F; }

// ---- The bound text: line ends, tabs, the index --------------------------------------------

// Ends the line being built: its CR's text position goes into the index. A line past the limit
// stops the conversion instead.
void endLine(Conversion& cv) {
    BoundText& bound = cv.bound;
    if (cv.lineLimit > 0 && static_cast<int64_t>(bound.lineEnds.size()) > cv.lineLimit) {
        cv.overLines = cv.stopped = true;
        return;
    }
    bound.lineEnds.push_back(cv.textHandedOut + static_cast<int64_t>(bound.text.size()) + 1);
    bound.text += "\r\n";
    if (cv.tracksSources) {
        bound.lineSources.push_back(!cv.lineCopied ? -1 : std::max<int64_t>(cv.lineFrom, 0));
        cv.lineCopied = true;
        cv.lineFrom = -1;
    }
    bound.widest = std::max(bound.widest, cv.column);
    if (cv.column > ReachableColumns) {
        ++bound.tooWide;
        if (bound.firstTooWide.size() < FirstLinesNamed)
            bound.firstTooWide.push_back(static_cast<int64_t>(bound.lineEnds.size()) - 1);
    }
    cv.column = 0;
    cv.lineOpen = false;
}

// Whether a line's bytes may still be added: false once a line past the limit begins or the
// text is as long as it may be.
bool roomForLine(Conversion& cv, size_t bytes) {
    if (cv.lineLimit > 0 && static_cast<int64_t>(cv.bound.lineEnds.size()) > cv.lineLimit) {
        cv.overLines = cv.stopped = true;
        return false;
    }
    int64_t after = cv.textHandedOut + static_cast<int64_t>(cv.bound.text.size() + bytes);
    if (cv.byteLimit > 0 && after > cv.byteLimit) {
        cv.overBytes = cv.stopped = true;
        return false;
    }
    return true;
}

void bindContent(Conversion& cv, char c) {
    if (!roomForLine(cv, 1)) return;
    cv.lineOpen = true;
    cv.lineCopied = false;
    if (c == '\t' && !cv.keepTabs) {
        int64_t blanks = TabStop - cv.column % TabStop;
        cv.bound.text.append(static_cast<size_t>(blanks), ' ');
        cv.column += blanks;
        return;
    }
    cv.bound.text += c;
    ++cv.column;
}

// LF and lone CR end a line as CR LF does; a DOS end-of-file mark closing the text is no part
// of it, so a byte 26 waits to see whether anything follows.
void bindByte(Conversion& cv, char c) {
    if (cv.stopped) return;
    if (cv.endMarkHeld) {
        cv.endMarkHeld = false;
        bindContent(cv, static_cast<char>(EndOfFile));
    }
    if (static_cast<unsigned char>(c) == EndOfFile) {
        cv.endMarkHeld = true;
        cv.skipLf = false;
        return;
    }
    bool lf = c == '\n';
    if (lf && cv.skipLf) {
        cv.skipLf = false;
        return;
    }
    cv.skipLf = c == '\r';
    if (lf || c == '\r') {
        endLine(cv);
        return;
    }
    bindContent(cv, c);
}

// Whether the line stays the input's own with `length` bytes from input offset `from` (-1:
// bytes the conversion made) after it.
void trackSource(Conversion& cv, int64_t from, size_t length) {
    if (from < 0 || (cv.lineFrom >= 0 && from != cv.lineNext)) {
        cv.lineCopied = false;
        return;
    }
    if (cv.lineFrom < 0) cv.lineFrom = from;
    cv.lineNext = from + static_cast<int64_t>(length);
}

// Plain bytes that need no look at their neighbours: no line end, tab or end mark among them;
// `from` is their offset in the input when they are its bytes as they are, else -1.
void bindRun(Conversion& cv, const char* bytes, size_t length, int64_t from = -1) {
    if (!cv.binding) {
        cv.text.append(bytes, length);
        cv.textAfterCr = false;
        return;
    }
    if (cv.stopped) return;
    if (cv.endMarkHeld) {
        cv.endMarkHeld = false;
        bindContent(cv, static_cast<char>(EndOfFile));
    }
    if (!roomForLine(cv, length)) return;
    cv.skipLf = false;
    cv.lineOpen = true;
    if (cv.tracksSources) trackSource(cv, from, length);
    // Most look-alike forms are one byte.
    if (length == 1)
        cv.bound.text.push_back(bytes[0]);
    else
        cv.bound.text.append(bytes, length);
    cv.column += static_cast<int64_t>(length);
}

// One CP437 byte of the text, bound or kept as it is.
void textByte(Conversion& cv, char c) {
    if (cv.binding) {
        bindByte(cv, c);
        return;
    }
    cv.text += c;
    if (c == '\r' || (c == '\n' && !cv.textAfterCr)) ++cv.textLine;
    cv.textAfterCr = c == '\r';
}

// The line the next character goes on, counted as the bound text ends lines.
int64_t currentLine(const Conversion& cv) {
    return cv.binding ? static_cast<int64_t>(cv.bound.lineEnds.size()) : cv.textLine;
}

// ---- What a character is ---------------------------------------------------------------------

constexpr size_t FactsCached = 4096;  // a power of 2

bool standsAlone(uint32_t c, uint8_t combiningClass) {
    if (combiningClass != 0 || joinsBefore(c)) return false;
    std::vector<uint32_t> parts;
    appendDecomposed(c, parts);
    if (parts.size() == 1) return parts[0] == c;
    // Taken apart and composed again it must come back as itself (composition exclusions and
    // singletons do not).
    uint32_t joined = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
        joined = composedPair(joined, parts[i]);
        if (joined == 0) return false;
    }
    return joined == c;
}

const CharacterFacts& factsOf(Conversion& cv, uint32_t c) {
    if (cv.facts.empty()) cv.facts.resize(FactsCached);
    CharacterFacts& slot = cv.facts[c & (FactsCached - 1)];
    if (slot.codePoint == c) return slot;
    slot.codePoint = c;
    slot.lookAlikeRun = lookAlikeRunOf(c);
    slot.combiningClass = combiningClassOf(c);
    slot.standsAlone = standsAlone(c, slot.combiningClass);
    return slot;
}

// ---- Writing CP437 --------------------------------------------------------------------------

void countUnmapped(Conversion& cv, uint32_t c) {
    ConversionReport& report = cv.report;
    auto [entry, added] = cv.unmappedEntry.try_emplace(c, report.unmapped.size());
    if (added) {
        report.unmapped.push_back(Unmapped{c, 0, {}, 0});
        cv.lastLine.push_back(0);
    }
    Unmapped& u = report.unmapped[entry->second];
    ++u.count;
    ++report.unmappedTotal;
    int64_t line = currentLine(cv);
    if (cv.lastLine[entry->second] != line) {
        cv.lastLine[entry->second] = line;
        ++u.lines;
        if (u.firstLines.size() < FirstLinesNamed) u.firstLines.push_back(line);
    }
}

void writeCharacter(Conversion& cv, uint32_t c) {
    if (c < 0x80) {
        textByte(cv, static_cast<char>(c));
        return;
    }
    int32_t run = factsOf(cv, c).lookAlikeRun;
    if (run < 0) {
        textByte(cv, '?');
        countUnmapped(cv, c);
        return;
    }
    // A form holds no line end, tab or end mark: it is bound as plain bytes.
    const LookAlikeRun& found = lookAlikeRuns[run];
    if (found.formLength > 0) bindRun(cv, lookAlikeForms + found.formAt, found.formLength);
}

// ---- Composing letters with their accents ---------------------------------------------------

// The segment (a starter and the marks after it, decomposed) composed as canonical composition
// does: marks in the order of their classes, each joined to the starter unless a mark of the
// same or a higher class stands between them.
void composeSegment(std::vector<uint32_t>& segment) {
    if (segment.size() < 2) return;
    std::stable_sort(segment.begin() + 1, segment.end(), [](uint32_t a, uint32_t b) {
        return combiningClassOf(a) < combiningClassOf(b);
    });
    if (combiningClassOf(segment[0]) != 0) return;
    size_t kept = 1;
    uint8_t lastClass = 0;
    for (size_t i = 1; i < segment.size(); ++i) {
        uint8_t cls = combiningClassOf(segment[i]);
        uint32_t joined = lastClass < cls ? composedPair(segment[0], segment[i]) : 0;
        if (joined != 0) {
            segment[0] = joined;
            continue;
        }
        segment[kept++] = segment[i];
        lastClass = cls;
    }
    segment.resize(kept);
}

void writeSegment(Conversion& cv) {
    if (!cv.segmentWhole) composeSegment(cv.segment);
    cv.segmentWhole = false;
    for (uint32_t c : cv.segment) writeCharacter(cv, c);
    cv.segment.clear();
}

// One decomposed character: a mark joins the segment; a starter ends it, unless it composes
// with a segment that is a lone starter (Hangul syllables, a few scripts' vowel signs).
void composeStep(Conversion& cv, uint32_t c) {
    std::vector<uint32_t>& segment = cv.segment;
    if (combiningClassOf(c) != 0 || segment.empty()) {
        segment.push_back(c);
        return;
    }
    composeSegment(segment);
    if (segment.size() == 1 && combiningClassOf(segment[0]) == 0) {
        if (uint32_t joined = composedPair(segment[0], c)) {
            segment[0] = joined;
            return;
        }
    }
    writeSegment(cv);
    segment.push_back(c);
}

void composeParts(Conversion& cv, uint32_t c) {
    cv.decomposed.clear();
    appendDecomposed(c, cv.decomposed);
    for (uint32_t part : cv.decomposed) composeStep(cv, part);
}

// A character that stands alone (most letters and symbols) ends the segment before it and
// begins one without being taken apart; it is taken apart only when an accent or a joining
// character comes after it, as composing then needs its parts.
void composeCharacter(Conversion& cv, uint32_t c) {
    // Text read from a single-byte set holds no accents to compose.
    if (cv.encoding != Encoding::Utf8) {
        writeCharacter(cv, c);
        return;
    }
    if (c < 0xC0 || factsOf(cv, c).standsAlone) {
        if (!cv.segment.empty()) writeSegment(cv);
        cv.segment.push_back(c);
        cv.segmentWhole = true;
        return;
    }
    if (cv.segmentWhole) {
        uint32_t whole = cv.segment[0];
        cv.segment.clear();
        cv.segmentWhole = false;
        composeParts(cv, whole);
    }
    composeParts(cv, c);
}

// ---- Terminal output in text: escape sequences and overstrike --------------------------------

void releaseHeld(Conversion& cv) {
    if (!cv.holding) return;
    cv.holding = false;
    composeCharacter(cv, cv.held);
}

// A character of the plain text: the one before it is final now. A shown one is held, as a
// backspace after it may still overstrike it.
void pushPlain(Conversion& cv, uint32_t c) {
    releaseHeld(cv);
    if (c == '\r' || (c == '\n' && !cv.plainAfterCr)) ++cv.plainLine;
    cv.plainAfterCr = c == '\r';
    if (isShown(c)) {
        cv.held = c;
        cv.holding = true;
        return;
    }
    composeCharacter(cv, c);
}

void takePlain(Conversion& cv, uint32_t c);

enum class Sequence { Open, Ended, NoSequence };

// The state of the escape sequence held, its last character just added: a control sequence
// (colours, erasing), an operating system command (titles, links) ended by BEL or ESC \, or a
// character set designation. An ESC that starts none of them is text.
Sequence sequenceState(const std::vector<uint32_t>& held) {
    size_t n = held.size();
    if (n < 2) return Sequence::Open;
    uint32_t kind = held[1], c = held[n - 1];
    if (kind == '[') {
        if (n == 2) return Sequence::Open;
        if (c >= 0x40 && c <= 0x7E) return Sequence::Ended;
        bool parameter = c >= 0x30 && c <= 0x3F, intermediate = c >= 0x20 && c <= 0x2F;
        // Parameters come before intermediates: a parameter after an intermediate ends nothing.
        bool afterIntermediate = held[n - 2] >= 0x20 && held[n - 2] <= 0x2F && n > 3;
        if (intermediate || (parameter && !afterIntermediate)) return Sequence::Open;
        return Sequence::NoSequence;
    }
    if (kind == ']') {
        if (n == 2) return Sequence::Open;
        if (held[n - 2] == Escape && n > 3)
            return c == '\\' ? Sequence::Ended : Sequence::NoSequence;
        if (isLineEnd(c)) return Sequence::NoSequence;
        return c == Bell ? Sequence::Ended : Sequence::Open;
    }
    if (kind == '(' || kind == ')' || kind == '*' || kind == '+') {
        if (n == 2) return Sequence::Open;
        return c >= 0x30 && c <= 0x7E ? Sequence::Ended : Sequence::NoSequence;
    }
    return Sequence::NoSequence;
}

// The ESC held was no sequence: it is text, and what followed it is read again after it.
void escapeIsText(Conversion& cv) {
    std::vector<uint32_t> rest(cv.escape.begin() + 1, cv.escape.end());
    cv.escape.clear();
    pushPlain(cv, Escape);
    for (uint32_t c : rest) takePlain(cv, c);
}

void takeEscaped(Conversion& cv, uint32_t c) {
    cv.escape.push_back(c);
    switch (sequenceState(cv.escape)) {
    case Sequence::Open: return;
    case Sequence::Ended:
        ++cv.report.escapeSequences;
        cv.escape.clear();
        return;
    case Sequence::NoSequence: escapeIsText(cv); return;
    }
}

// "X BS X" (bold) is X, "_ BS X" and "X BS _" (underlined) are X, and any other "A BS B" is B,
// the character printed last. A backspace without a shown character on both sides is text.
void takePlain(Conversion& cv, uint32_t c) {
    if (!cv.escape.empty()) {
        takeEscaped(cv, c);
        return;
    }
    if (cv.afterBackspace) {
        cv.afterBackspace = false;
        if (isShown(c)) {
            if (c != '_') cv.held = c;
            if (cv.overstruckLine != cv.plainLine) {
                cv.overstruckLine = cv.plainLine;
                ++cv.report.overstruckLines;
            }
            return;
        }
        pushPlain(cv, Backspace);
    }
    if (c == Escape) {
        cv.escape.push_back(c);
        return;
    }
    if (c == Backspace && cv.holding) {
        cv.afterBackspace = true;
        return;
    }
    pushPlain(cv, c);
}

// Everything held is final: the input ended, or a byte came that nothing before it waits for.
void settlePlain(Conversion& cv) {
    while (!cv.escape.empty()) escapeIsText(cv);
    if (cv.afterBackspace) {
        cv.afterBackspace = false;
        pushPlain(cv, Backspace);
    }
    releaseHeld(cv);
    if (!cv.segment.empty()) writeSegment(cv);
}

// ---- Reading the bytes as characters --------------------------------------------------------

void notUtf8At(Conversion& cv, int64_t at) {
    cv.report.invalidAt = at;
    cv.stopped = true;
    if (cv.restartable) {
        cv.notUtf8 = true;
        return;
    }
    cv.error = "is not valid UTF-8 (byte " + std::to_string(at + 1) + ")";
}

// One byte of UTF-8: a sequence is taken whole once its last byte is in; one that is
// overlong, a surrogate, beyond Unicode or cut short is no UTF-8, at its lead byte.
void takeUtf8Byte(Conversion& cv, unsigned char b) {
    if (cv.sequenceHeld > 0) {
        if ((b & 0xC0) != 0x80) {
            notUtf8At(cv, cv.sequenceAt);
            return;
        }
        cv.sequence[cv.sequenceHeld++] = b;
        size_t length = utf8Length(cv.sequence[0]);
        if (cv.sequenceHeld < length) return;
        cv.sequenceHeld = 0;
        char32_t c = utf8Decode(reinterpret_cast<const char*>(cv.sequence), length);
        if (c == 0) {
            notUtf8At(cv, cv.sequenceAt);
            return;
        }
        takePlain(cv, c);
        return;
    }
    size_t length = utf8Length(b);
    if (length == 1) {
        takePlain(cv, b);
        return;
    }
    if (length == 0) {
        notUtf8At(cv, cv.offset);
        return;
    }
    cv.sequence[0] = b;
    cv.sequenceHeld = 1;
    cv.sequenceAt = cv.offset;
}

// The bytes of a byte order mark begun and not finished, taken as the text they are.
void replayMark(Conversion& cv) {
    size_t held = cv.markHeld;
    cv.markHeld = 0;
    for (size_t k = 0; k < held && !cv.stopped; ++k, ++cv.offset) takeUtf8Byte(cv, Utf8Mark[k]);
}

void takeByte(Conversion& cv, unsigned char b) {
    if (cv.encoding == Encoding::Utf8)
        takeUtf8Byte(cv, b);
    else
        takePlain(cv, singleByteCodePoint(b, cv.encoding));
}

// A leading byte order mark says UTF-8 and is no part of the text; it may come cut too. The
// bytes of one begun and not finished are text after all, read from the start.
size_t skipUtf8Mark(Conversion& cv, const unsigned char* bytes, size_t length) {
    size_t i = 0;
    while (i < length && cv.markHeld + i < sizeof Utf8Mark && bytes[i] == Utf8Mark[cv.markHeld + i])
        ++i;
    if (cv.markHeld + i == sizeof Utf8Mark) {
        cv.atStart = false;
        cv.offset = sizeof Utf8Mark;
        return i;
    }
    if (i == length) {
        cv.markHeld += i;
        return i;
    }
    cv.atStart = false;
    replayMark(cv);
    return 0;
}

// The length of the valid UTF-8 sequence of two or more bytes that starts `bytes` and ends
// inside them, with its character; 0 when there is none: anything else goes byte by byte.
size_t wholeSequence(const Conversion& cv, const unsigned char* bytes, size_t room, uint32_t& c) {
    if (cv.encoding != Encoding::Utf8 || cv.sequenceHeld > 0 || bytes[0] < 0xC2) return 0;
    static constexpr uint32_t leadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    size_t length = bytes[0] < 0xE0 ? 2 : bytes[0] < 0xF0 ? 3 : bytes[0] <= 0xF4 ? 4 : 0;
    if (length < 2 || length > room) return 0;
    c = bytes[0] & leadMask[length];
    for (size_t k = 1; k < length; ++k) {
        if ((bytes[k] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (bytes[k] & 0x3F);
    }
    bool valid = c >= least[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    return valid ? length : 0;
}

bool isLineByte(unsigned char b) { return b == '\n' || b == '\r' || b == '\t'; }

// Whether the character of `length` bytes at `bytes` is final as it stands, and everything
// held before it with it: it stands alone (no accent, nothing that joins, no backspace), and
// what follows cannot reach it. That is a line end or tab; or a plain byte, or a character
// that stands alone too, which no backspace (perhaps after escape sequences) may overstrike
// with something that joins, as a plain byte, a line end or another character follows it.
bool finalCharacter(Conversion& cv, uint32_t c, const unsigned char* bytes, size_t length,
                    size_t room) {
    if (length >= room || (c >= 0xC0 && !factsOf(cv, c).standsAlone)) return false;
    if (isLineByte(bytes[length])) return true;
    uint32_t next = 0;
    size_t after =
        isPlainByte(bytes[length]) ? 1 : wholeSequence(cv, bytes + length, room - length, next);
    if (after == 0 || (next >= 0xC0 && !factsOf(cv, next).standsAlone)) return false;
    after += length;
    if (after >= room) return false;
    unsigned char beyond = bytes[after];
    return isPlainByte(beyond) || isLineByte(beyond) || beyond >= 0xC2;
}

// Plain runs and the characters between them that are final, from `bytes`, while nothing is
// held by an escape sequence, a UTF-8 sequence or a backspace: what of them is final is
// written, and the bytes taken are returned (0: none, the first goes byte by byte).
size_t feedFinal(Conversion& cv, const unsigned char* bytes, size_t room) {
    size_t taken = 0;
    for (;;) {
        size_t end = taken + plainBytes(reinterpret_cast<const char*>(bytes) + taken, room - taken);
        // The run is final, and so is all held before it, unless what follows it may still
        // change its last two bytes: a backspace overstrikes the last, even with an accent that
        // joins the one before it. Without the byte after it, the two wait.
        uint32_t c = 0;
        size_t after = 0;
        bool whole = end < room && isLineByte(bytes[end]);
        if (end < room && !whole) {
            after = wholeSequence(cv, bytes + end, room - end, c);
            whole = after > 0 && finalCharacter(cv, c, bytes + end, after, room - end);
        }
        size_t run = whole ? end : end >= taken + 3 ? end - 2 : taken;
        if (run == 0 && (!whole || after == 0)) return 0;
        if (taken == 0) {
            settlePlain(cv);
            cv.plainAfterCr = false;
        }
        if (run > taken)
            bindRun(cv, reinterpret_cast<const char*>(bytes) + taken, run - taken,
                    cv.offset + static_cast<int64_t>(taken));
        if (!whole || after == 0) return run;
        writeCharacter(cv, c);
        taken = end + after;
    }
}

void feedCharacters(Conversion& cv, const unsigned char* bytes, size_t length) {
    size_t i = 0;
    while (i < length && !cv.stopped) {
        if (cv.sequenceHeld == 0 && cv.escape.empty() && !cv.afterBackspace) {
            if (size_t taken = feedFinal(cv, bytes + i, length - i)) {
                cv.offset += static_cast<int64_t>(taken);
                i += taken;
                continue;
            }
        }
        uint32_t c = 0;
        if (size_t whole = wholeSequence(cv, bytes + i, length - i, c)) {
            takePlain(cv, c);
            cv.offset += static_cast<int64_t>(whole);
            i += whole;
            continue;
        }
        takeByte(cv, bytes[i]);
        ++cv.offset;
        ++i;
    }
}

// CP437 is taken as it is: every byte its own glyph, escapes and backspaces included.
void feedRaw(Conversion& cv, const char* bytes, size_t length) {
    for (size_t i = 0; i < length && !cv.stopped;) {
        size_t end = i + plainBytes(bytes + i, length - i);
        if (end > i) {
            bindRun(cv, bytes + i, end - i, cv.offset + static_cast<int64_t>(i));
            i = end;
            continue;
        }
        textByte(cv, bytes[i++]);
    }
    cv.offset += static_cast<int64_t>(length);
}

}  // namespace

uint32_t singleByteCodePoint(unsigned char byte, Encoding encoding) {
    if (encoding == Encoding::Windows1252 && byte >= 0x80 && byte < 0xA0)
        return windows1252High[byte - 0x80];
    return byte;  // Latin-1 is the first 256 code points
}

void conversionStart(Conversion& cv, size_t expected) {
    cv.report.readAs = cv.encoding;
    cv.atStart = cv.encoding == Encoding::Utf8;
    if (!cv.binding) {
        cv.text.reserve(expected);
        return;
    }
    cv.bound.lineEnds.assign(1, -1);
    if (cv.tracksSources) cv.bound.lineSources.assign(1, -1);
    cv.bound.text.reserve(expected);
}

void conversionFeed(Conversion& cv, const char* bytes, size_t length) {
    if (cv.stopped || length == 0) return;
    if (cv.encoding == Encoding::Cp437) {
        feedRaw(cv, bytes, length);
        return;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    if (cv.atStart) {
        size_t skipped = skipUtf8Mark(cv, in, length);
        in += skipped;
        length -= skipped;
    }
    feedCharacters(cv, in, length);
}

void conversionFinish(Conversion& cv) {
    if (cv.atStart) {
        cv.atStart = false;
        replayMark(cv);  // the text was a byte order mark begun and never finished
    }
    if (cv.sequenceHeld > 0 && !cv.stopped) notUtf8At(cv, cv.sequenceAt);
    if (cv.error.empty() && !cv.notUtf8) settlePlain(cv);
    if (!cv.binding) return;
    if (cv.lineOpen && !cv.stopped) endLine(cv);
    cv.bound.text += static_cast<char>(EndOfFile);
}

void conversionHandOut(Conversion& cv) {
    cv.textHandedOut += static_cast<int64_t>(cv.bound.text.size());
    cv.bound.text.clear();
}

void conversionHandOutLines(Conversion& cv) {
    // The last line's CR is at text position lineEnds.back() (from 1), its LF one on.
    int64_t through = cv.bound.lineEnds.back() + 1 - cv.textHandedOut;
    if (through <= 0) return;
    cv.bound.text.erase(0, static_cast<size_t>(through));
    cv.textHandedOut += through;
}

Cp437Text toCp437(const Text& bytes, Encoding encoding) {
    Cp437Text result;
    Conversion cv;
    cv.binding = false;
    cv.encoding = encoding == Encoding::Auto ? Encoding::Utf8 : encoding;
    cv.restartable = encoding == Encoding::Auto;
    conversionStart(cv, bytes.size());
    conversionFeed(cv, bytes.data(), bytes.size());
    conversionFinish(cv);
    if (cv.notUtf8) {
        int64_t invalidAt = cv.report.invalidAt;
        cv = Conversion{};
        cv.binding = false;
        cv.encoding = Encoding::Windows1252;
        conversionStart(cv, bytes.size());
        conversionFeed(cv, bytes.data(), bytes.size());
        conversionFinish(cv);
        cv.report.invalidAt = invalidAt;
    }
    result.text = std::move(cv.text);
    result.report = std::move(cv.report);
    result.error = std::move(cv.error);
    if (!result.error.empty()) result = Cp437Text{Text(), ConversionReport{}, result.error};
    return result;
}

BoundText bindText(const Text& cp437, bool keepTabs) {
    Conversion cv;
    cv.encoding = Encoding::Cp437;
    cv.keepTabs = keepTabs;
    conversionStart(cv, cp437.size() + cp437.size() / 8 + 3);
    conversionFeed(cv, cp437.data(), cp437.size());
    conversionFinish(cv);
    return std::move(cv.bound);
}

}  // namespace zelo
