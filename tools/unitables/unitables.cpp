// Writes the Unicode tables ZELO carries from the host's libunistring: for the conversion
// (unicode_tables.cpp) each character's CP437 look-alike, and the canonical classes,
// decompositions and compositions that composing letters needs; with "names", for tunezelo's
// warnings (unicode_names.cpp) the characters' names and which of them show. The build runs it
// on the build machine and compiles what it writes (cmake/ZeloUnicode.cmake), so neither
// program nor any target needs the library.
#include <unictype.h>
#include <uniname.h>
#include <uninorm.h>

#include <map>
#include <sstream>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "bytes/cp437.h"

namespace {

constexpr uint32_t LastCodePoint = 0x10FFFF;
constexpr int EndOfFileCode = 26;

struct LookAlike {
    uint32_t codePoint;
    const char* form;
};

// The look-alikes chosen by hand, sorted by code point. The codes below 32 are glyphs of the
// display (the arrows and the triangles): the bound text keeps them as bytes, as it keeps
// the glyphs CP437 has there.
// clang-format off
constexpr LookAlike lookAlikes[] = {
    {0x00A6, "|"},     {0x00A8, "\""},    {0x00A9, "(c)"},   {0x00AE, "(R)"},   {0x00AF, "-"},
    {0x00B4, "'"},     {0x00B8, ","},     {0x00D0, "D"},     {0x00D7, "x"},     {0x00D8, "O"},
    {0x00F0, "d"},     {0x00F8, "o"},     {0x0110, "D"},     {0x0111, "d"},     {0x0126, "H"},
    {0x0127, "h"},     {0x0131, "i"},     {0x0141, "L"},     {0x0142, "l"},     {0x0152, "OE"},
    {0x0153, "oe"},    {0x0166, "T"},     {0x0167, "t"},     {0x02B9, "'"},     {0x02BA, "\""},
    {0x02BB, "'"},     {0x02BC, "'"},     {0x02C6, "^"},     {0x02C8, "'"},     {0x02CB, "`"},
    {0x02DC, "~"},     {0x03B2, "\xE1"},  {0x03BC, "\xE6"},  {0x2010, "-"},     {0x2011, "-"},
    {0x2012, "-"},     {0x2013, "-"},     {0x2014, "-"},     {0x2015, "-"},     {0x2018, "'"},
    {0x2019, "'"},     {0x201A, ","},     {0x201B, "'"},     {0x201C, "\""},    {0x201D, "\""},
    {0x201E, "\""},    {0x201F, "\""},    {0x2020, "+"},     {0x2023, "\x10"},  {0x2026, "..."},
    {0x2027, "\xFA"},  {0x2032, "'"},     {0x2033, "\""},    {0x2035, "`"},     {0x2039, "<"},
    {0x203A, ">"},     {0x2043, "-"},     {0x2044, "/"},     {0x20AC, "EUR"},   {0x2117, "(P)"},
    {0x2122, "(TM)"},  {0x2192, "\x10"},  {0x21D0, "\x1B"},  {0x21D1, "\x18"},  {0x21D2, "\x10"},
    {0x21D3, "\x19"},  {0x21D4, "\x1D"},  {0x21D5, "\x12"},  {0x2208, "\xEE"},  {0x2211, "\xE4"},
    {0x2212, "-"},     {0x2215, "/"},     {0x2216, "\\"},    {0x2217, "*"},     {0x2223, "|"},
    {0x2236, ":"},     {0x223C, "~"},     {0x22C5, "\xFA"},  {0x25AA, "\xFE"},  {0x25B3, "\x1E"},
    {0x25B4, "\x1E"},  {0x25B5, "\x1E"},  {0x25B6, "\x10"},  {0x25B7, "\x10"},  {0x25B8, "\x10"},
    {0x25B9, "\x10"},  {0x25BB, "\x10"},  {0x25BD, "\x1F"},  {0x25BE, "\x1F"},  {0x25BF, "\x1F"},
    {0x25C0, "\x11"},  {0x25C1, "\x11"},  {0x25C2, "\x11"},  {0x25C3, "\x11"},  {0x25C5, "\x11"},
    {0x25C6, "\x04"},  {0x25CB, "o"},     {0x25CF, "\x07"},  {0x25E6, "o"},     {0x25FC, "\xFE"},
    {0x25FE, "\xFE"},  {0x2713, "\xFB"},  {0x2714, "\xFB"},  {0x2717, "x"},     {0x2718, "x"},
    {0x2794, "\x10"},  {0x2799, "\x10"},  {0x279C, "\x10"},  {0x279D, "\x10"},  {0x279E, "\x10"},
    {0x27A1, "\x10"},  {0x27F5, "\x1B"},  {0x27F6, "\x10"},  {0x27F7, "\x1D"},  {0x27F8, "\x1B"},
    {0x27F9, "\x10"},  {0x27FA, "\x1D"},  {0x2981, "\x07"},  {0x2B05, "\x1B"},  {0x2B06, "\x18"},
    {0x2B07, "\x19"},  {0x2B0C, "\x1D"},  {0x2B0D, "\x12"},  {0x2E3A, "--"},    {0x2E3B, "---"},
};
// clang-format on

const char* handLookAlike(uint32_t c) {
    auto at = std::lower_bound(
        std::begin(lookAlikes), std::end(lookAlikes), c,
        [](const LookAlike& entry, uint32_t code) { return entry.codePoint < code; });
    return at != std::end(lookAlikes) && at->codePoint == c ? at->form : nullptr;
}

// The codes 1 to 31 and 127 have glyphs on the display (the arrows, the card suits, the
// house): such a character gets the code whose glyph it is. Tab, line feed, carriage return
// and the end-of-file byte keep their roles in the bound text, so their glyphs are not used.
int lowGlyphCode(uint32_t c) {
    for (int code = 1; code < 32; ++code) {
        if (code == '\t' || code == '\n' || code == '\r' || code == EndOfFileCode) continue;
        if (zelo::cp437Unicode[code] == c) return code;
    }
    return zelo::cp437Unicode[127] == c ? 127 : -1;
}

bool isSpace(uint32_t c) { return uc_is_general_category(c, UC_SPACE_SEPARATOR); }

// Format characters (zero-width spaces and joiners, direction marks, the soft hyphen) and
// combining marks left over once letters are composed (variation selectors among them).
bool showsNothing(uint32_t c) {
    return uc_is_general_category(c, UC_FORMAT) || uc_is_general_category(c, UC_NON_SPACING_MARK) ||
           uc_is_general_category(c, UC_ENCLOSING_MARK);
}

bool lookAlike(uint32_t c, std::string& form);

// The decomposition's characters in CP437, accents dropped (each part is looked up in turn, so
// a letter with two accents comes to its base letter, or to the one accented letter CP437
// has). A spacing accent decomposes to a blank and a combining accent; a blank for it would
// hide that anything was there, so such a decomposition does not count.
bool decomposedForm(uint32_t c, std::string& form) {
    ucs4_t parts[UC_DECOMPOSITION_MAX_LENGTH];
    int tag = 0;
    int count = uc_decomposition(c, &tag, parts);
    if (count <= 0) return false;
    std::string result;
    for (int i = 0; i < count; ++i) {
        std::string part;
        if (!lookAlike(parts[i], part)) return false;
        result += part;
    }
    if (result.find_first_not_of(' ') == std::string::npos) return false;
    form = result;
    return true;
}

// No-break and the other spaces are blanks, not the display's no-break glyph, so that a
// search for words with a blank between them finds them.
bool lookAlike(uint32_t c, std::string& form) {
    if (c < 0x80) {
        form = std::string(1, static_cast<char>(c));
        return true;
    }
    if (isSpace(c)) {
        form = " ";
        return true;
    }
    int16_t upper = zelo::cp437FromUnicode(c);
    int low = upper >= 0 ? upper : lowGlyphCode(c);
    if (low >= 0) {
        form = std::string(1, static_cast<char>(low));
        return true;
    }
    if (showsNothing(c)) {
        form.clear();
        return true;
    }
    if (const char* hand = handLookAlike(c)) {
        form = hand;
        return true;
    }
    return decomposedForm(c, form);
}

bool isSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

std::string cString(const std::string& bytes) {
    std::string text = "\"";
    for (unsigned char b : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        text += hex;
    }
    // Every byte as a hex escape: a printable digit after one would run on into it.
    return text + "\"";
}

// Runs of code points with the same look-alike; the forms are laid end to end in one string,
// each found by its offset.
void writeLookAlikes() {
    std::string forms;
    std::vector<std::string> rows;
    uint32_t first = 0;
    std::string runForm;
    bool inRun = false;
    auto close = [&](uint32_t last) {
        if (!inRun) return;
        size_t at = forms.find(runForm);
        if (runForm.empty()) at = 0;
        if (at == std::string::npos) {
            at = forms.size();
            forms += runForm;
        }
        char row[96];
        std::snprintf(row, sizeof row, "    {0x%05X, 0x%05X, %zu, %zu},\n", first, last, at,
                      runForm.size());
        rows.push_back(row);
        inRun = false;
    };
    for (uint32_t c = 0x80; c <= LastCodePoint; ++c) {
        std::string form;
        bool found = !isSurrogate(c) && lookAlike(c, form);
        if (inRun && (!found || form != runForm)) close(c - 1);
        if (found && !inRun) {
            first = c;
            runForm = form;
            inRun = true;
        }
    }
    close(LastCodePoint);
    std::printf("const char lookAlikeForms[] = ");
    for (size_t at = 0; at < forms.size(); at += 32)
        std::printf("\n    %s", cString(forms.substr(at, 32)).c_str());
    std::printf(";\n\nconst LookAlikeRun lookAlikeRuns[] = {\n");
    for (const std::string& row : rows) std::printf("%s", row.c_str());
    std::printf("};\nconst size_t lookAlikeRunCount = %zu;\n\n", rows.size());
}

void writeCombiningClasses() {
    std::printf("const CombiningRun combiningRuns[] = {\n");
    size_t count = 0;
    for (uint32_t c = 0; c <= LastCodePoint; ++c) {
        int cls = uc_combining_class(c);
        if (cls == 0) continue;
        uint32_t last = c;
        while (last < LastCodePoint && uc_combining_class(last + 1) == cls) ++last;
        std::printf("    {0x%05X, 0x%05X, %d},\n", c, last, cls);
        ++count;
        c = last;
    }
    std::printf("};\nconst size_t combiningRunCount = %zu;\n\n", count);
}

void writeDecompositions() {
    std::printf("const Decomposition canonicalDecompositions[] = {\n");
    size_t count = 0;
    for (uint32_t c = 0; c <= LastCodePoint; ++c) {
        // Hangul syllables are composed by their own rule, as the standard defines them.
        if (c >= 0xAC00 && c <= 0xD7A3) continue;
        ucs4_t parts[UC_DECOMPOSITION_MAX_LENGTH];
        int n = uc_canonical_decomposition(c, parts);
        if (n <= 0) continue;
        std::printf("    {0x%05X, 0x%05X, 0x%05X},\n", c, parts[0], n > 1 ? parts[1] : 0);
        ++count;
    }
    std::printf("};\nconst size_t decompositionCount = %zu;\n\n", count);
}

// The primary composites: the pairs that canonical composition joins, sorted by the pair.
void writeCompositions() {
    struct Pair {
        uint32_t first, second, composite;
    };
    std::vector<Pair> pairs;
    for (uint32_t c = 0; c <= LastCodePoint; ++c) {
        if (c >= 0xAC00 && c <= 0xD7A3) continue;
        ucs4_t parts[UC_DECOMPOSITION_MAX_LENGTH];
        if (uc_canonical_decomposition(c, parts) != 2) continue;
        if (uc_composition(parts[0], parts[1]) == c) pairs.push_back({parts[0], parts[1], c});
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    std::printf("const Composition canonicalCompositions[] = {\n");
    for (const Pair& p : pairs)
        std::printf("    {0x%05X, 0x%05X, 0x%05X},\n", p.first, p.second, p.composite);
    std::printf("};\nconst size_t compositionCount = %zu;\n\n", pairs.size());
    // The characters of class 0 that join the one before them.
    std::vector<uint32_t> seconds;
    for (const Pair& p : pairs)
        if (uc_combining_class(p.second) == 0) seconds.push_back(p.second);
    std::sort(seconds.begin(), seconds.end());
    seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
    std::printf("const uint32_t joiningStarters[] = {");
    for (size_t i = 0; i < seconds.size(); ++i)
        std::printf("%s0x%05X,", i % 8 == 0 ? "\n    " : " ", seconds[i]);
    std::printf("\n};\nconst size_t joiningStarterCount = %zu;\n\n", seconds.size());
}

// ---- Names ----------------------------------------------------------------------------------

bool isHangulSyllable(uint32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

// Each name as words (split at blanks), the words numbered by how often they come, so that the
// most common take the smallest numbers.
void writeNames() {
    std::vector<std::pair<uint32_t, std::vector<std::string>>> names;
    std::map<std::string, size_t> counts;
    for (uint32_t c = 0; c <= LastCodePoint; ++c) {
        char buffer[UNINAME_MAX];
        // Hangul syllables are named by their rule, from their parts.
        if (isHangulSyllable(c) || unicode_character_name(c, buffer) == nullptr) continue;
        std::istringstream in(buffer);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word), ++counts[word];
        names.emplace_back(c, words);
    }
    std::vector<std::pair<size_t, std::string>> byCount;
    for (const auto& [word, n] : counts) byCount.emplace_back(n, word);
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::map<std::string, size_t> number;
    std::printf("const char nameWords[] =");
    size_t at = 0;
    std::vector<size_t> wordAt;
    for (size_t i = 0; i < byCount.size(); ++i) {
        number[byCount[i].second] = i;
        wordAt.push_back(at);
        at += byCount[i].second.size() + 1;
        std::printf("%s\"%s\\0\"", i % 6 == 0 ? "\n    " : " ", byCount[i].second.c_str());
    }
    std::printf(";\n\nconst uint32_t nameWordAt[] = {");
    for (size_t i = 0; i < wordAt.size(); ++i)
        std::printf("%s%zu,", i % 12 == 0 ? "\n    " : " ", wordAt[i]);
    std::printf("\n};\n\n");
    // A name: its code point, where its words begin in nameParts, and (a high bit) the last word.
    std::printf("const NamedCharacter namedCharacters[] = {");
    size_t part = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        std::printf("%s{0x%05X, %zu},", i % 6 == 0 ? "\n    " : " ", names[i].first, part);
        part += names[i].second.size();
    }
    std::printf("\n};\nconst size_t namedCharacterCount = %zu;\n\n", names.size());
    std::printf("const uint16_t nameParts[] = {");
    size_t k = 0;
    for (const auto& [c, words] : names)
        for (size_t w = 0; w < words.size(); ++w, ++k)
            std::printf("%s%zu,", k % 14 == 0 ? "\n    " : " ",
                        number[words[w]] | (w + 1 == words.size() ? 0x8000 : 0));
    std::printf("\n};\n\n");
    // The characters a message may show as they are: graphic ones that are no mark.
    std::printf("const CodeRun shownCharacters[] = {");
    size_t runs = 0;
    for (uint32_t c = 0; c <= LastCodePoint; ++c) {
        auto shows = [](uint32_t x) {
            return uc_is_graph(x) && !uc_is_general_category(x, UC_CATEGORY_M);
        };
        if (!shows(c)) continue;
        uint32_t last = c;
        while (last < LastCodePoint && shows(last + 1)) ++last;
        std::printf("%s{0x%05X, 0x%05X},", runs % 5 == 0 ? "\n    " : " ", c, last);
        ++runs;
        c = last;
    }
    std::printf("\n};\nconst size_t shownRunCount = %zu;\n", runs);
    if (byCount.size() >= 0x8000) std::fprintf(stderr, "too many words for 15 bits\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "names") {
        std::printf(
            "// Generated by tools/unitables from libunistring's Unicode data at build "
            "time;\n// do not edit.\n#include \"unicode_names.h\"\n\n"
            "namespace zelo::tunezelo {\n\n// clang-format off\n");
        writeNames();
        std::printf("// clang-format on\n\n}  // namespace zelo::tunezelo\n");
        return 0;
    }
    std::printf(
        "// Generated by tools/unitables from libunistring's Unicode data at build time;\n"
        "// do not edit. The rules that chose each look-alike are the generator's.\n"
        "#include \"convert/unicode_tables.h\"\n\n"
        "namespace zelo {\n\n"
        "// clang-format off\n");
    writeLookAlikes();
    writeCombiningClasses();
    writeDecompositions();
    writeCompositions();
    std::printf("// clang-format on\n\n}  // namespace zelo\n");
    return 0;
}
