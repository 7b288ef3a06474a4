// The document made ready for binding: its bytes read as characters (UTF-8, or Windows-1252
// and Latin-1 through glibc's iconv), terminal escape sequences and backspace overstrike
// turned into the plain text, the characters written in CP437 with look-alikes for those it
// lacks, its lines ended CR LF with tabs expanded, and the line ends the index records.
#include <iconv.h>
#include <uninorm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unordered_map>

#include "tunezelo.h"

#include "bytes/bytes.h"

namespace zelo::tunezelo {

namespace {

constexpr unsigned char EndOfFile = 26;
constexpr uint32_t Backspace = 8;
constexpr uint32_t Escape = 27;
constexpr uint32_t Bell = 7;
const Bytes Utf8Mark = "\xEF\xBB\xBF";

struct EncodingName {
    const char* word;
    Encoding encoding;
};

constexpr EncodingName encodingNames[] = {
    {"auto", Encoding::Auto},           {"utf-8", Encoding::Utf8},
    {"utf8", Encoding::Utf8},           {"windows-1252", Encoding::Windows1252},
    {"cp1252", Encoding::Windows1252},  {"latin1", Encoding::Latin1},
    {"iso-8859-1", Encoding::Latin1},   {"cp437", Encoding::Cp437}};

// ---- Reading the bytes as characters ---------------------------------------------------------

// The length of the UTF-8 sequence at `at`, or 0 when it is not a valid one (overlong forms,
// surrogates and code points above U+10FFFF included).
size_t utf8Length(const Bytes& bytes, size_t at) {
    unsigned char lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return 1;
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > bytes.size()) return 0;
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// The offset of the first byte that is not valid UTF-8, or npos.
size_t firstInvalidUtf8(const Bytes& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        size_t length = utf8Length(bytes, at);
        if (length == 0) return at;
        at += length;
    }
    return Bytes::npos;
}

// Valid UTF-8 as code points, without a leading byte order mark.
CodePoints decodeUtf8(const Bytes& bytes) {
    CodePoints codes;
    codes.reserve(bytes.size());
    size_t at = bytes.compare(0, Utf8Mark.size(), Utf8Mark) == 0 ? Utf8Mark.size() : 0;
    while (at < bytes.size()) {
        size_t length = utf8Length(bytes, at);
        uint32_t code = static_cast<unsigned char>(bytes[at]);
        if (length > 1) {
            code &= 0x7Fu >> length;
            for (size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
        }
        codes.push_back(code);
        at += length;
    }
    return codes;
}

// A single-byte character set as code points, through iconv. The few bytes the set leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D of Windows-1252) become the C1 controls of the same
// number, which CP437 lacks, so they are counted and named like any other such character.
CodePoints decodeSingleByte(const Bytes& bytes, const char* from) {
    iconv_t converter = ::iconv_open("UTF-32LE", from);
    // iconv_open answers (iconv_t)-1 when it cannot convert.
    const iconv_t failed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
    if (converter == failed) fail(std::string("iconv cannot read ") + from);
    CodePoints codes;
    codes.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    std::string out(size_t{4} * 4096, '\0');
    while (inLeft > 0) {
        char* to = out.data();
        size_t toLeft = out.size();
        size_t result = ::iconv(converter, &in, &inLeft, &to, &toLeft);
        int why = errno;
        size_t made = static_cast<size_t>(to - out.data());
        for (size_t i = 0; i + 4 <= made; i += 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(out.data() + i);
            codes.push_back(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
        }
        if (result != static_cast<size_t>(-1) || why == E2BIG) continue;
        if (why != EILSEQ && why != EINVAL) {
            ::iconv_close(converter);
            fail(std::string("iconv failed reading ") + from);
        }
        codes.push_back(static_cast<unsigned char>(*in));
        ++in;
        --inLeft;
    }
    ::iconv_close(converter);
    return codes;
}

// CP437 bytes are kept as they are: each byte stands for itself, whatever its glyph.
CodePoints rawBytes(const Bytes& bytes) {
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
CodePoints composed(const CodePoints& codes) {
    if (std::all_of(codes.begin(), codes.end(), [](uint32_t c) { return c < 0x300; })) return codes;
    size_t length = 0;
    uint32_t* result = u32_normalize(UNINORM_NFC, codes.data(), codes.size(), nullptr, &length);
    if (result == nullptr) fail("cannot compose the document's characters: out of memory");
    CodePoints out(result, result + length);
    std::free(result);
    return out;
}

// ---- Writing CP437 ----------------------------------------------------------------------------

struct Form {
    bool found;
    Bytes bytes;
};

}  // namespace

bool parseEncoding(const std::string& word, Encoding& encoding) {
    for (const EncodingName& name : encodingNames) {
        if (word != name.word) continue;
        encoding = name.encoding;
        return true;
    }
    return false;
}

Cp437Text toCp437(const Bytes& bytes, Encoding encoding) {
    Cp437Text result;
    ConversionReport& report = result.report;
    size_t invalid = encoding == Encoding::Auto || encoding == Encoding::Utf8 ? firstInvalidUtf8(bytes) : Bytes::npos;
    if (encoding == Encoding::Auto) {
        encoding = invalid == Bytes::npos ? Encoding::Utf8 : Encoding::Windows1252;
        if (invalid != Bytes::npos) report.invalidAt = static_cast<int64_t>(invalid);
    }
    if (encoding == Encoding::Utf8 && invalid != Bytes::npos) {
        result.error = "is not valid UTF-8 (byte " + std::to_string(invalid + 1) + ")";
        return result;
    }
    report.readAs = encoding;
    CodePoints codes = encoding == Encoding::Utf8          ? decodeUtf8(bytes)
                       : encoding == Encoding::Windows1252 ? decodeSingleByte(bytes, "WINDOWS-1252")
                       : encoding == Encoding::Latin1      ? decodeSingleByte(bytes, "ISO-8859-1")
                                                           : rawBytes(bytes);
    codes = plainText(codes, report);
    bool raw = encoding == Encoding::Cp437;
    if (encoding == Encoding::Utf8) codes = composed(codes);

    Bytes& out = result.text;
    out.reserve(codes.size());
    std::unordered_map<uint32_t, Form> forms;
    std::unordered_map<uint32_t, size_t> seen;
    LineCounter counter;
    std::vector<int64_t> lastLine;   // per entry of report.unmapped: the last line counted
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

std::string encodingName(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8: return "UTF-8";
        case Encoding::Windows1252: return "Windows-1252";
        case Encoding::Latin1: return "Latin-1";
        case Encoding::Cp437: return "CP437";
        default: return "auto";
    }
}

std::string times(int64_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "line 4", "lines 4 and 7", "lines 4, 7, 9 and 2 more".
std::string lineList(const std::vector<int64_t>& first, int64_t total) {
    std::string text = first.size() == 1 && total == 1 ? "line " : "lines ";
    for (size_t i = 0; i < first.size(); ++i) {
        if (i > 0) text += i + 1 == first.size() && total == static_cast<int64_t>(first.size()) ? " and " : ", ";
        text += std::to_string(first[i]);
    }
    int64_t more = total - static_cast<int64_t>(first.size());
    if (more > 0) text += " and " + std::to_string(more) + " more";
    return text;
}

}  // namespace

std::vector<std::string> conversionNotes(const ConversionReport& report, const std::string& what) {
    std::vector<std::string> notes;
    if (report.invalidAt >= 0)
        notes.push_back(what + " is not valid UTF-8 (byte " + std::to_string(report.invalidAt + 1) +
                        "), so it was read as Windows-1252; name another with --encoding");
    if (report.overstruckLines > 0)
        notes.push_back(what + ": backspace overstrike (bold or underlined text) on " +
                        times(report.overstruckLines, "line", "lines") + " bound as the plain text");
    if (report.escapeSequences > 0)
        notes.push_back(what + ": " + times(report.escapeSequences, "terminal escape sequence", "terminal escape sequences") +
                        " (colours and the like) dropped");
    return notes;
}

std::vector<std::string> conversionWarnings(const ConversionReport& report, const std::string& what, bool byLine) {
    std::vector<std::string> warnings;
    if (report.unmappedTotal == 0) return warnings;
    warnings.push_back(what + ": " + times(report.unmappedTotal, "character", "characters") + " not in " +
                       encodingName(Encoding::Cp437) + " became \"?\":");
    for (const Unmapped& u : report.unmapped) {
        std::string line = "  " + characterName(u.codePoint);
        line += u.count == 1 ? std::string(", once") : ", " + std::to_string(u.count) + " times";
        if (byLine) line += ", on " + lineList(u.firstLines, u.lines);
        warnings.push_back(line);
    }
    return warnings;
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

BoundText bindText(const Bytes& cp437, bool keepTabs) {
    BoundText bound;
    bound.lineEnds.push_back(-1);
    bound.text.reserve(cp437.size() + cp437.size() / 8 + 3);
    // A DOS end-of-file mark closing the document is no part of its text.
    size_t length = cp437.size();
    if (length > 0 && static_cast<unsigned char>(cp437[length - 1]) == EndOfFile) --length;
    int64_t column = 0;
    bool pending = false;   // bytes since the last line end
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

std::string wideLinesWarning(const BoundText& bound, const std::string& what) {
    if (bound.tooWide == 0) return "";
    std::string reach = "wider than the viewer can reach (" + std::to_string(ReachableColumns) + " columns)";
    // A single line too wide is the widest one.
    if (bound.tooWide == 1)
        return what + ": line " + std::to_string(bound.firstTooWide[0]) + " has " + std::to_string(bound.widest) +
               " columns, " + reach;
    return what + ": " + std::to_string(bound.tooWide) + " lines are " + reach + ": " +
           lineList(bound.firstTooWide, bound.tooWide) + "; the widest has " + std::to_string(bound.widest) +
           " columns";
}

}  // namespace zelo::tunezelo
