// A file's bytes made the text of a document: read as characters (UTF-8, Windows-1252 or
// Latin-1), terminal escape sequences and backspace overstrike turned into the plain text, the
// characters written in CP437 with look-alikes for those it lacks, its lines ended CR LF with
// tabs expanded, and the line ends the index records.
#include "convert/convert.h"

#include "bytes/cp437.h"

#include <uninorm.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace zelo {

namespace {

using CodePoints = std::vector<uint32_t>;

constexpr unsigned char EndOfFile = 26;
constexpr uint32_t Backspace = 8;
constexpr uint32_t Escape = 27;
constexpr uint32_t Bell = 7;
const Text Utf8Mark = "\xEF\xBB\xBF";

// ---- Reading the bytes as characters ---------------------------------------------------------

// The length of the UTF-8 sequence at `at`, or 0 when it is not a valid one (overlong forms,
// surrogates and code points above U+10FFFF included).
size_t sequenceLength(const Text& bytes, size_t at) {
    size_t length = utf8Length(static_cast<uint8_t>(bytes[at]));
    if (length <= 1) return length;
    if (at + length > bytes.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<uint8_t>(bytes[at + i]) & 0xC0) != 0x80) return 0;
    return utf8Decode(&bytes[at], length) != 0 ? length : 0;
}

// The offset of the first byte that is not valid UTF-8, or npos.
size_t firstInvalidUtf8(const Text& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        size_t length = sequenceLength(bytes, at);
        if (length == 0) return at;
        at += length;
    }
    return Text::npos;
}

// Valid UTF-8 as code points, without a leading byte order mark.
CodePoints decodeUtf8(const Text& bytes) {
    CodePoints codes;
    codes.reserve(bytes.size());
    size_t at = bytes.compare(0, Utf8Mark.size(), Utf8Mark) == 0 ? Utf8Mark.size() : 0;
    while (at < bytes.size()) {
        size_t length = sequenceLength(bytes, at);
        uint32_t code =
            length > 1 ? utf8Decode(&bytes[at], length) : static_cast<uint8_t>(bytes[at]);
        codes.push_back(code);
        at += length;
    }
    return codes;
}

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

CodePoints decodeSingleByte(const Text& bytes, Encoding encoding) {
    CodePoints codes;
    codes.reserve(bytes.size());
    for (unsigned char c : bytes) codes.push_back(singleByteCodePoint(c, encoding));
    return codes;
}

// CP437 bytes are kept as they are: each byte stands for itself, whatever its glyph.
CodePoints rawText(const Text& bytes) {
    CodePoints codes;
    codes.reserve(bytes.size());
    for (unsigned char c : bytes) codes.push_back(c);
    return codes;
}

// ---- Line numbers ---------------------------------------------------------------------------

// The line the next character goes on, counted as bindText ends lines: a CR ends one, and an
// LF ends one unless it follows a CR.
struct LineCounter {
    int64_t line = 1;
    bool afterCr = false;
    void pass(uint32_t c) {
        if (c == '\r' || (c == '\n' && !afterCr)) ++line;
        afterCr = c == '\r';
    }
};

// ---- Terminal output in text -----------------------------------------------------------------

bool isLineEnd(uint32_t c) { return c == '\r' || c == '\n'; }

// A character that takes a column: neither a control nor a line end.
bool isShown(uint32_t c) { return c >= 0x20 && c != 0x7F; }

// The length of the terminal escape sequence at `at` (an ESC), or 0 when there is none: a
// control sequence (colours, erasing), an operating system command (titles, links) ended by
// BEL or ESC \, or a character set designation. An ESC that starts none of them is text.
size_t escapeLength(const CodePoints& codes, size_t at) {
    size_t n = codes.size();
    if (at + 1 >= n) return 0;
    uint32_t kind = codes[at + 1];
    size_t i = at + 2;
    if (kind == '[') {
        while (i < n && codes[i] >= 0x30 && codes[i] <= 0x3F) ++i;
        while (i < n && codes[i] >= 0x20 && codes[i] <= 0x2F) ++i;
        return i < n && codes[i] >= 0x40 && codes[i] <= 0x7E ? i + 1 - at : 0;
    }
    if (kind == ']') {
        for (; i < n && !isLineEnd(codes[i]); ++i) {
            if (codes[i] == Bell) return i + 1 - at;
            if (codes[i] == Escape) return i + 1 < n && codes[i + 1] == '\\' ? i + 2 - at : 0;
        }
        return 0;
    }
    if (kind == '(' || kind == ')' || kind == '*' || kind == '+')
        return i < n && codes[i] >= 0x30 && codes[i] <= 0x7E ? 3 : 0;
    return 0;
}

// Drops escape sequences and resolves overstrike: "X BS X" (bold) is X, "_ BS X" and
// "X BS _" (underlined) are X, and any other "A BS B" is B, the character printed last. A
// backspace without a shown character on both sides is left as it is.
CodePoints plainText(const CodePoints& codes, ConversionReport& report) {
    CodePoints plain;
    plain.reserve(codes.size());
    LineCounter counter;
    int64_t overstruckLine = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        uint32_t c = codes[i];
        if (c == Escape) {
            if (size_t length = escapeLength(codes, i)) {
                ++report.escapeSequences;
                i += length - 1;
                continue;
            }
        }
        if (c == Backspace && !plain.empty() && isShown(plain.back()) && i + 1 < codes.size() &&
            isShown(codes[i + 1])) {
            uint32_t next = codes[++i];
            if (next != '_') plain.back() = next;
            if (overstruckLine != counter.line) {
                overstruckLine = counter.line;
                ++report.overstruckLines;
            }
            continue;
        }
        plain.push_back(c);
        counter.pass(c);
    }
    return plain;
}

// Composes letters written as a base and combining accents (é as e and U+0301), so that
// they meet CP437's accented letters.
// False when there is no memory for it.
bool compose(CodePoints& codes) {
    if (std::all_of(codes.begin(), codes.end(), [](uint32_t c) { return c < 0x300; })) return true;
    size_t length = 0;
    uint32_t* result = u32_normalize(UNINORM_NFC, codes.data(), codes.size(), nullptr, &length);
    if (result == nullptr) return false;
    codes.assign(result, result + length);
    std::free(result);
    return true;
}

// ---- Writing CP437 ----------------------------------------------------------------------------

struct Form {
    bool found;
    Text bytes;
};

}  // namespace

uint32_t singleByteCodePoint(unsigned char byte, Encoding encoding) {
    if (encoding == Encoding::Windows1252 && byte >= 0x80 && byte < 0xA0)
        return windows1252High[byte - 0x80];
    return byte;  // Latin-1 is the first 256 code points
}

Cp437Text toCp437(const Text& bytes, Encoding encoding) {
    Cp437Text result;
    ConversionReport& report = result.report;
    size_t invalid = encoding == Encoding::Auto || encoding == Encoding::Utf8
                         ? firstInvalidUtf8(bytes)
                         : Text::npos;
    if (encoding == Encoding::Auto) {
        encoding = invalid == Text::npos ? Encoding::Utf8 : Encoding::Windows1252;
        if (invalid != Text::npos) report.invalidAt = static_cast<int64_t>(invalid);
    }
    if (encoding == Encoding::Utf8 && invalid != Text::npos) {
        result.error = "is not valid UTF-8 (byte " + std::to_string(invalid + 1) + ")";
        return result;
    }
    report.readAs = encoding;
    CodePoints codes = encoding == Encoding::Utf8          ? decodeUtf8(bytes)
                       : encoding == Encoding::Windows1252 ? decodeSingleByte(bytes, encoding)
                       : encoding == Encoding::Latin1      ? decodeSingleByte(bytes, encoding)
                                                           : rawText(bytes);
    codes = plainText(codes, report);
    bool raw = encoding == Encoding::Cp437;
    if (encoding == Encoding::Utf8 && !compose(codes)) {
        result.error = "cannot be converted: out of memory";
        return result;
    }

    Text& out = result.text;
    out.reserve(codes.size());
    std::unordered_map<uint32_t, Form> forms;
    std::unordered_map<uint32_t, size_t> seen;
    LineCounter counter;
    std::vector<int64_t> lastLine;  // per entry of report.unmapped: the last line counted
    for (uint32_t c : codes) {
        if (c < 0x80 || raw) {
            out += static_cast<char>(c);
            counter.pass(c);
            continue;
        }
        auto known = forms.find(c);
        if (known == forms.end()) {
            Form form;
            form.found = cp437LookAlike(c, form.bytes);
            known = forms.emplace(c, std::move(form)).first;
        }
        if (known->second.found) {
            out += known->second.bytes;
            counter.afterCr = known->second.bytes.empty() ? counter.afterCr : false;
            continue;
        }
        out += '?';
        counter.afterCr = false;
        auto [entry, added] = seen.try_emplace(c, report.unmapped.size());
        if (added) {
            report.unmapped.push_back(Unmapped{c, 0, {}, 0});
            lastLine.push_back(0);
        }
        Unmapped& u = report.unmapped[entry->second];
        ++u.count;
        ++report.unmappedTotal;
        if (lastLine[entry->second] != counter.line) {
            lastLine[entry->second] = counter.line;
            ++u.lines;
            if (u.firstLines.size() < FirstLinesNamed) u.firstLines.push_back(counter.line);
        }
    }
    return result;
}

namespace {

// Ends the line being built: its CR's text position goes into the index.
void endLine(BoundText& bound, int64_t& column) {
    bound.lineEnds.push_back(static_cast<int64_t>(bound.text.size()) + 1);
    bound.text += "\r\n";
    bound.widest = std::max(bound.widest, column);
    if (column > ReachableColumns) {
        ++bound.tooWide;
        if (bound.firstTooWide.size() < FirstLinesNamed)
            bound.firstTooWide.push_back(static_cast<int64_t>(bound.lineEnds.size()) - 1);
    }
    column = 0;
}

}  // namespace

BoundText bindText(const Text& cp437, bool keepTabs) {
    BoundText bound;
    bound.lineEnds.push_back(-1);
    bound.text.reserve(cp437.size() + cp437.size() / 8 + 3);
    // A DOS end-of-file mark closing the document is no part of its text.
    size_t length = cp437.size();
    if (length > 0 && static_cast<unsigned char>(cp437[length - 1]) == EndOfFile) --length;
    int64_t column = 0;
    bool pending = false;  // bytes since the last line end
    for (size_t i = 0; i < length; ++i) {
        char c = cp437[i];
        if (c == '\r' || c == '\n') {
            endLine(bound, column);
            pending = false;
            if (c == '\r' && i + 1 < length && cp437[i + 1] == '\n') ++i;
            continue;
        }
        pending = true;
        if (c == '\t' && !keepTabs) {
            int64_t blanks = TabStop - column % TabStop;
            bound.text.append(static_cast<size_t>(blanks), ' ');
            column += blanks;
            continue;
        }
        bound.text += c;
        ++column;
    }
    if (pending) endLine(bound, column);
    bound.text += static_cast<char>(EndOfFile);
    return bound;
}

}  // namespace zelo
