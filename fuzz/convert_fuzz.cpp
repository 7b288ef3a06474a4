// The conversion of a document on any bytes, as the binder binds it and the plain program
// shows a named file: the first byte picks the encoding (auto, UTF-8, Windows-1252, Latin-1,
// CP437) and whether tabs are kept, the rest is the document. The report counts what it says
// it counts, and the bound text is lines ended CR LF, then the end-of-file mark, with line
// ends that pass the checks a copy makes when it starts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bytes/bytes.h"
#include "convert/convert.h"
#include "format/layout.h"
#include "fuzz_support.h"

namespace {

using namespace zelo;

constexpr Encoding Encodings[] = {Encoding::Auto, Encoding::Utf8, Encoding::Windows1252,
                                  Encoding::Latin1, Encoding::Cp437};
constexpr char EndOfFile = 26;

void checkReport(const Cp437Text& converted) {
    const ConversionReport& report = converted.report;
    int64_t total = 0;
    for (const Unmapped& u : report.unmapped) {
        total += u.count;
        fuzz::require(u.lines >= 1 && u.lines <= u.count,
                      "a character is on at least one line, at most once a time");
        fuzz::require(
            u.firstLines.size() == std::min<size_t>(static_cast<size_t>(u.lines), FirstLinesNamed),
            "the first lines named are the lines counted, up to the named few");
        fuzz::require(std::is_sorted(u.firstLines.begin(), u.firstLines.end()),
                      "the lines named come in order");
    }
    fuzz::require(total == report.unmappedTotal, "the characters counted add up to the total");
    int64_t marks = std::count(converted.text.begin(), converted.text.end(), '?');
    fuzz::require(marks >= report.unmappedTotal, "every character counted became a \"?\"");
}

void appendLe(Text& out, int64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
}

// The index block as the binder writes it, then the copy's own checks of it.
void checkIndex(const BoundText& bound) {
    int32_t lines = static_cast<int32_t>(bound.lineEnds.size()) - 1;
    if (lines > MaxLines) return;  // the binder refuses such a document
    Text head;
    appendLe(head, IndexBlockFixed + LineEndSize * (lines + 1), 4);
    appendLe(head, lines, 2);
    appendLe(head, bound.widest, 4);
    Text ends;
    for (int64_t end : bound.lineEnds) appendLe(ends, end, 4);
    int64_t room = static_cast<int64_t>(head.size() + ends.size() + bound.text.size());
    fuzz::require(indexHeadDamage(head, room) == nullptr, "the copy accepts the index block");
    fuzz::require(lineEndsDamage(ends, lines, static_cast<int32_t>(bound.text.size())) == nullptr,
                  "the copy accepts the line ends");
}

void checkBound(const BoundText& bound, bool keepTabs) {
    const Text& text = bound.text;
    fuzz::require(!text.empty() && text.back() == EndOfFile,
                  "the text ends with the end-of-file mark");
    fuzz::require(bound.lineEnds.front() == -1, "the index starts before the text");
    for (size_t k = 1; k < bound.lineEnds.size(); ++k) {
        int64_t end = bound.lineEnds[k];
        fuzz::require(end > bound.lineEnds[k - 1], "the line ends increase");
        fuzz::require(end >= 1 && static_cast<size_t>(end) < text.size() && text[end - 1] == '\r' &&
                          text[end] == '\n',
                      "each line end is a CR LF");
    }
    size_t lines = bound.lineEnds.size() - 1;
    fuzz::require(static_cast<size_t>(std::count(text.begin(), text.end(), '\r')) == lines &&
                      static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) == lines,
                  "no CR or LF is left but the line ends");
    if (!keepTabs) fuzz::require(text.find('\t') == Text::npos, "tabs are expanded");
    fuzz::require(bound.widest >= 0 && bound.tooWide <= static_cast<int64_t>(lines),
                  "the widths are counted");
    checkIndex(bound);
}

// The same input fed in two blocks, cut where the choice byte says: the bound text is the one
// of the whole input, read in the encoding Auto chose.
void checkCutAnywhere(std::string_view input, Encoding encoding, const Cp437Text& converted,
                      const BoundText& whole, bool keepTabs, uint8_t choice) {
    Conversion cv;
    cv.encoding = encoding == Encoding::Auto ? converted.report.readAs : encoding;
    cv.keepTabs = keepTabs;
    conversionStart(cv, 0);
    size_t cut = input.empty() ? 0 : (choice * 7919u) % input.size();
    conversionFeed(cv, input.data(), cut);
    conversionFeed(cv, input.data() + cut, input.size() - cut);
    conversionFinish(cv);
    fuzz::require(cv.bound.text == whole.text && cv.bound.lineEnds == whole.lineEnds,
                  "a text cut in two blocks binds as the whole text does");
}

// The same input fed a byte at a time, where every character goes the careful way, each line
// saying where in the input its bytes are when they are the input's own: the bound text is the
// one of the whole input, whose plain runs and characters were taken the fast way, and every
// line said to be the input's own is its bytes there.
void checkByteByByte(std::string_view input, Encoding encoding, const Cp437Text& converted,
                     const BoundText& whole, bool keepTabs) {
    Conversion cv;
    cv.encoding = encoding == Encoding::Auto ? converted.report.readAs : encoding;
    cv.keepTabs = keepTabs;
    cv.tracksSources = true;
    conversionStart(cv, 0);
    for (size_t at = 0; at < input.size(); ++at) conversionFeed(cv, input.data() + at, 1);
    conversionFinish(cv);
    const BoundText& bound = cv.bound;
    fuzz::require(bound.text == whole.text && bound.lineEnds == whole.lineEnds,
                  "a text fed a byte at a time binds as the whole text does");
    for (size_t line = 1; line < bound.lineEnds.size(); ++line) {
        int64_t source = bound.lineSources[line];
        if (source < 0) continue;
        auto start = static_cast<size_t>(bound.lineEnds[line - 1] + 1);
        auto length = static_cast<size_t>(bound.lineEnds[line] - bound.lineEnds[line - 1] - 2);
        fuzz::require(static_cast<size_t>(source) + length <= input.size() &&
                          input.substr(static_cast<size_t>(source), length) ==
                              std::string_view(bound.text).substr(start, length),
                      "a line said to be the input's own is its bytes there");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const uint8_t choice = fuzz::takeByte(rest);
    const Encoding encoding = Encodings[choice % std::size(Encodings)];
    const bool keepTabs = (choice / std::size(Encodings)) % 2 == 1;

    Cp437Text converted = toCp437(Text(rest), encoding);
    if (!converted.error.empty()) {
        fuzz::require(encoding == Encoding::Utf8, "only UTF-8 asked for can be refused");
        return 0;
    }
    checkReport(converted);
    BoundText bound = bindText(converted.text, keepTabs);
    checkBound(bound, keepTabs);
    checkCutAnywhere(rest, encoding, converted, bound, keepTabs, choice);
    checkByteByByte(rest, encoding, converted, bound, keepTabs);
    return 0;
}
