// What tunezelo tells of a conversion: the words of --encoding, the notes on what was read
// and dropped, the warnings that name each character CP437 lacks and each line too wide for
// the viewer, and the character names (from the generated tables) those warnings use.
#include <algorithm>
#include <cstdio>

#include "bytes/cp437.h"
#include "tunezelo.h"
#include "unicode_names.h"

namespace zelo::tunezelo {

namespace {

// Several words may lead to one encoding, so parseEncoding searches this table by word. The way
// back, from an encoding to the one spelling shown in messages, is encodingName's switch and not
// this table.
struct EncodingName {
    const char* word;
    Encoding encoding;
};

constexpr EncodingName encodingNames[] = {
    {"auto", Encoding::Auto},          {"utf-8", Encoding::Utf8},
    {"utf8", Encoding::Utf8},          {"windows-1252", Encoding::Windows1252},
    {"cp1252", Encoding::Windows1252}, {"latin1", Encoding::Latin1},
    {"iso-8859-1", Encoding::Latin1},  {"cp437", Encoding::Cp437}};

// Encoding::Auto has no case of its own and takes the default, as would an enumerator added
// without a case here.
std::string encodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Windows1252: return "Windows-1252";
    case Encoding::Latin1: return "Latin-1";
    case Encoding::Cp437: return "CP437";
    default: return "auto";
    }
}

// Only exactly 1 takes the singular, so 0 gives "0 lines". The caller supplies both forms, since
// no plural is derived.
std::string times(int64_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "line 4", "lines 4 and 7", "lines 4, 7, 9 and 2 more".
std::string lineList(const std::vector<int64_t>& first, int64_t total) {
    std::string text = first.size() == 1 && total == 1 ? "line " : "lines ";
    for (size_t i = 0; i < first.size(); ++i) {
        // " and " goes before the last number only when the list is complete. With 4, 7, 9 out of
        // 5 the numbers keep their commas, because the closing "and 2 more" brings the one "and".
        if (i > 0)
            text += i + 1 == first.size() && total == static_cast<int64_t>(first.size()) ? " and "
                                                                                         : ", ";
        text += std::to_string(first[i]);
    }
    int64_t more = total - static_cast<int64_t>(first.size());
    if (more > 0) text += " and " + std::to_string(more) + " more";
    return text;
}

// Hangul syllables are named by their rule: "HANGUL SYLLABLE " and the short names of their
// leading consonant, vowel and trailing consonant.
constexpr uint32_t HangulFirst = 0xAC00, HangulLast = 0xD7A3;
const char* const leadNames[] = {"G",  "GG", "N", "D",  "DD", "R", "M", "B", "BB", "S",
                                 "SS", "",   "J", "JJ", "C",  "K", "T", "P", "H"};
const char* const vowelNames[] = {"A",   "AE", "YA", "YAE", "EO", "E",  "YEO",
                                  "YE",  "O",  "WA", "WAE", "OE", "YO", "U",
                                  "WEO", "WE", "WI", "YU",  "EU", "YI", "I"};
const char* const trailNames[] = {"",   "G",  "GG", "GS", "N",  "NJ", "NH", "D", "L",  "LG",
                                  "LM", "LB", "LS", "LT", "LP", "LH", "M",  "B", "BS", "S",
                                  "SS", "NG", "J",  "C",  "K",  "T",  "P",  "H"};

std::string hangulName(uint32_t c) {
    uint32_t index = c - HangulFirst;
    return std::string("HANGUL SYLLABLE ") + leadNames[index / (21 * 28)] +
           vowelNames[index % (21 * 28) / 28] + trailNames[index % 28];
}

// The character's name, or "" when it has none.
std::string nameOf(uint32_t c) {
    if (c >= HangulFirst && c <= HangulLast) return hangulName(c);
    const NamedCharacter* end = namedCharacters + namedCharacterCount;
    const NamedCharacter* at = std::lower_bound(
        namedCharacters, end, c,
        [](const NamedCharacter& entry, uint32_t code) { return entry.codePoint < code; });
    if (at == end || at->codePoint != c) return "";
    std::string name;
    for (size_t part = at->firstPart;; ++part) {
        uint16_t word = nameParts[part];
        if (!name.empty()) name += ' ';
        name += nameWords + nameWordAt[word & 0x7FFF];
        if ((word & 0x8000) != 0) return name;
    }
}

// A graphic character that is no mark: one that shows as itself in a message.
bool showsAsItself(uint32_t c) {
    const CodeRun* end = shownCharacters + shownRunCount;
    const CodeRun* at =
        std::upper_bound(shownCharacters, end, c,
                         [](uint32_t code, const CodeRun& run) { return code < run.first; });
    return at != shownCharacters && c <= (at - 1)->last;
}

}  // namespace

// The match is exact and case-sensitive, so "UTF-8" in capitals is refused. On false `encoding`
// keeps the value it had.
bool parseEncoding(const std::string& word, Encoding& encoding) {
    for (const EncodingName& name : encodingNames) {
        if (word != name.word) continue;
        encoding = name.encoding;
        return true;
    }
    return false;
}

std::vector<std::string> conversionNotes(const ConversionReport& report, const std::string& what) {
    std::vector<std::string> notes;
    // A negative invalidAt means that no invalid byte was met. The offset counts from 0 and the
    // message from 1, so offset 0 is told as byte 1.
    if (report.invalidAt >= 0)
        notes.push_back(what + " is not valid UTF-8 (byte " + std::to_string(report.invalidAt + 1) +
                        "), so it was read as Windows-1252; name another with --encoding");
    if (report.overstruckLines > 0)
        notes.push_back(what + ": backspace overstrike (bold or underlined text) on " +
                        times(report.overstruckLines, "line", "lines") +
                        " bound as the plain text");
    if (report.escapeSequences > 0)
        notes.push_back(
            what + ": " +
            times(report.escapeSequences, "terminal escape sequence", "terminal escape sequences") +
            " (colours and the like) dropped");
    return notes;
}

std::vector<std::string> conversionWarnings(const ConversionReport& report, const std::string& what,
                                            bool byLine) {
    std::vector<std::string> warnings;
    // Leaving here keeps the heading below from standing without any character under it.
    if (report.unmappedTotal == 0) return warnings;
    warnings.push_back(what + ": " + times(report.unmappedTotal, "character", "characters") +
                       " not in " + encodingName(Encoding::Cp437) + " became \"?\":");
    for (const Unmapped& u : report.unmapped) {
        std::string line = "  " + characterName(u.codePoint);
        line += u.count == 1 ? std::string(", once") : ", " + std::to_string(u.count) + " times";
        // u.lines is the number of lines concerned, while u.firstLines may list only some of them;
        // lineList turns the difference into "and N more".
        if (byLine) line += ", on " + lineList(u.firstLines, u.lines);
        warnings.push_back(line);
    }
    return warnings;
}

std::string characterName(uint32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::string text = code;
    // The character itself only when it is one that shows: a control or a mark written to
    // the terminal could disturb the message.
    if (showsAsItself(c)) {
        text += ' ';
        appendUtf8(text, static_cast<char32_t>(c));
    }
    std::string name = nameOf(c);
    if (!name.empty()) text += " " + name;
    return text;
}

std::string wideLinesWarning(const BoundText& bound, const std::string& what) {
    // An empty string tells the caller that there is nothing to warn of. Past this point
    // firstTooWide must hold at least one line, since the single-line message reads its first
    // element unchecked.
    if (bound.tooWide == 0) return "";
    std::string reach =
        "wider than the viewer can reach (" + std::to_string(ReachableColumns) + " columns)";
    // A single line too wide is the widest one.
    if (bound.tooWide == 1)
        return what + ": line " + std::to_string(bound.firstTooWide[0]) + " has " +
               std::to_string(bound.widest) + " columns, " + reach;
    return what + ": " + std::to_string(bound.tooWide) + " lines are " + reach + ": " +
           lineList(bound.firstTooWide, bound.tooWide) + "; the widest has " +
           std::to_string(bound.widest) + " columns";
}

}  // namespace zelo::tunezelo
