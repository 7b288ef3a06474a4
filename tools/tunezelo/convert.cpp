// The document made ready for binding: its characters in CP437 (through glibc's iconv), its
// lines ended CR LF with tabs expanded, and the line ends the index records.
#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "tunezelo.h"

#include "bytes/bytes.h"
#include "bytes/cp437.h"

namespace zelo::tunezelo {

namespace {

constexpr unsigned char EndOfFile = 26;
const Bytes Utf8Mark = "\xEF\xBB\xBF";

struct EncodingName {
    const char* word;
    Encoding encoding;
};

constexpr EncodingName encodingNames[] = {
    {"auto", Encoding::Auto}, {"utf-8", Encoding::Utf8}, {"utf8", Encoding::Utf8},
    {"cp437", Encoding::Cp437}, {"latin1", Encoding::Latin1}, {"iso-8859-1", Encoding::Latin1}};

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

// The code point of the UTF-8 character of `length` bytes at `at` (already validated).
char32_t utf8CodePoint(const Bytes& bytes, size_t at, size_t length) {
    if (length == 1) return static_cast<unsigned char>(bytes[at]);
    char32_t code = static_cast<unsigned char>(bytes[at]) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
    return code;
}

// The codes 1 to 31 and 127 have glyphs on the display (the arrows, the card suits, the
// house) that iconv's CP437 knows only as control characters: such a character of the
// document gets the code whose glyph it is. Tab, line feed, carriage return and the end-of-file
// byte keep their roles in the bound text, so their glyphs stay "?".
int lowGlyphCode(char32_t codePoint) {
    for (int code = 1; code < 32; ++code) {
        if (code == 9 || code == 10 || code == 13 || code == EndOfFile) continue;
        if (cp437Unicode[code] == codePoint) return code;
    }
    return cp437Unicode[127] == codePoint ? 127 : -1;
}

// `bytes` from `from` to CP437; a character without a CP437 form becomes "?".
Bytes iconvToCp437(const Bytes& bytes, const char* from, bool utf8, int64_t& unmapped) {
    iconv_t converter = ::iconv_open("CP437", from);
    if (converter == reinterpret_cast<iconv_t>(-1)) fail(std::string("iconv cannot convert ") + from + " to CP437");
    // Every source character is at least one byte and becomes exactly one CP437 byte.
    Bytes out(bytes.size(), '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* to = out.data();
    size_t toLeft = out.size();
    while (inLeft > 0) {
        if (::iconv(converter, &in, &inLeft, &to, &toLeft) != static_cast<size_t>(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) {
            ::iconv_close(converter);
            fail(std::string("iconv failed converting ") + from + " to CP437");
        }
        size_t at = static_cast<size_t>(in - bytes.data());
        size_t skip = utf8 ? std::max<size_t>(utf8Length(bytes, at), 1) : 1;
        int glyph = utf8 ? lowGlyphCode(utf8CodePoint(bytes, at, skip)) : -1;
        *to++ = glyph > 0 ? static_cast<char>(glyph) : '?';
        --toLeft;
        in += skip;
        inLeft -= skip;
        if (glyph < 0) ++unmapped;
    }
    out.resize(static_cast<size_t>(to - out.data()));
    ::iconv_close(converter);
    return out;
}

Bytes withoutUtf8Mark(const Bytes& bytes) {
    return bytes.compare(0, Utf8Mark.size(), Utf8Mark) == 0 ? bytes.substr(Utf8Mark.size()) : bytes;
}

// Ends the line being built: its CR's text position goes into the index.
void endLine(BoundText& bound, int64_t& column) {
    bound.lineEnds.push_back(static_cast<int64_t>(bound.text.size()) + 1);
    bound.text += "\r\n";
    bound.widest = std::max(bound.widest, column);
    column = 0;
}

}  // namespace

std::string unmappedWarning(int64_t count, const std::string& what) {
    return std::to_string(count) + (count == 1 ? " character of " : " characters of ") + what +
           (count == 1 ? " is" : " are") + " not in CP437 and became \"?\"";
}

bool parseEncoding(const std::string& word, Encoding& encoding) {
    for (const EncodingName& name : encodingNames) {
        if (word != name.word) continue;
        encoding = name.encoding;
        return true;
    }
    return false;
}

Bytes toCp437(const Bytes& bytes, Encoding encoding, const std::string& what, int64_t& unmapped) {
    size_t invalid = firstInvalidUtf8(bytes);
    if (encoding == Encoding::Auto) encoding = invalid == Bytes::npos ? Encoding::Utf8 : Encoding::Cp437;
    switch (encoding) {
        case Encoding::Utf8:
            if (invalid != Bytes::npos)
                fail(what + " is not valid UTF-8 (byte " + std::to_string(invalid + 1) + ")");
            return iconvToCp437(withoutUtf8Mark(bytes), "UTF-8", true, unmapped);
        case Encoding::Latin1:
            return iconvToCp437(bytes, "ISO-8859-1", false, unmapped);
        default:
            return bytes;
    }
}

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

}  // namespace zelo::tunezelo
