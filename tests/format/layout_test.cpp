// Where the executable image ends: the DOS header rule, the PE rule on small Windows programs,
// the ELF rule on small ELF files of both classes and on the built zelo, and the answer -1 for
// files that are none of them or damaged.
#include "format/layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../fixtures/bound_copy.h"

using namespace zelo;

namespace {

int32_t imageEndOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return imageEndOf(layoutInMemory(bytes));
}

TEST(MzImageEnd, FollowsThePageCounts) {
    struct Case {
        int32_t lastPage, pages, end;
    };
    const Case cases[] = {
        {48, 165, 84016}, {0, 165, 84480}, {1, 1, 1}, {0, 1, 512}, {511, 2, 1023}};
    for (const Case& c : cases)
        EXPECT_EQ(mzImageEnd(c.lastPage, c.pages), c.end) << c.lastPage << ", " << c.pages;
}

TEST(ImageEndOf, MzHeaderOfThisSystemEndsAt84016) {
    fixture::TempDir dir;
    std::string image = "MZ" + fixture::le16(48) + fixture::le16(165);
    image.resize(84016, 'x');
    fixture::writeFile(dir.file("copy"), image + "appended data");
    EXPECT_EQ(imageEndOfFile(dir.file("copy")), 84016);

    // Last-page count 0: the image fills all its pages.
    std::string whole = "MZ" + fixture::le16(0) + fixture::le16(2);
    whole.resize(1024, 'x');
    fixture::writeFile(dir.file("whole"), whole + "tail");
    EXPECT_EQ(imageEndOfFile(dir.file("whole")), 1024);
}

TEST(ImageEndOf, RefusesFilesThatAreNoImageOrAreCut) {
    fixture::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string cutMz = "MZ" + fixture::le16(48) + fixture::le16(165) + std::string(1000, 'x');
    // clang-format off
    const Case cases[] = {
        {"empty", ""},
        {"text", "plain text, no header at all"},
        {"short MZ", "MZ"},
        {"MZ image longer than the file", cutMz},
        {"MZ with no pages", "MZ" + fixture::le16(48) + fixture::le16(0) + "xxxx"},
        {"ELF magic only", "\x7f" "ELF"},
    };
    // clang-format on
    for (const Case& c : cases) {
        fixture::writeFile(dir.file("f"), c.bytes);
        EXPECT_EQ(imageEndOfFile(dir.file("f")), -1) << c.name;
    }
}

// ---- ELF -----------------------------------------------------------------------------------

struct Section {
    uint32_t type;
    uint64_t offset, size;
};

struct ElfLayout {
    bool wide = true;  // ELF64, else ELF32
    bool bigEndian = false;
    std::vector<std::pair<uint64_t, uint64_t>> segments;  // file offset, file size
    std::vector<Section> sections;                        // after the null section
    uint64_t sectionTable = 0;
    size_t fileSize = 0;
};

// Fields that would lie past the file's end (a damaged table) are left out.
void put(std::string& bytes, size_t at, uint64_t value, size_t width) {
    if (at + width > bytes.size()) return;
    for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A small ELF file: header, program headers right behind it, section headers at `sectionTable`.
std::string elfFile(const ElfLayout& layout) {
    std::string bytes(layout.fileSize, '\0');
    size_t word = layout.wide ? 8 : 4;
    size_t header = layout.wide ? 64 : 52, phSize = layout.wide ? 56 : 32,
           shSize = layout.wide ? 64 : 40;
    bytes.replace(0, 4,
                  "\x7f"
                  "ELF");
    bytes[4] = layout.wide ? 2 : 1;
    bytes[5] = layout.bigEndian ? 2 : 1;
    bytes[6] = 1;
    size_t phOffField = layout.wide ? 32 : 28, fields = layout.wide ? 52 : 40;
    put(bytes, phOffField, header, word);
    put(bytes, phOffField + word, layout.sectionTable, word);
    put(bytes, fields, header, 2);
    put(bytes, fields + 2, phSize, 2);
    put(bytes, fields + 4, layout.segments.size(), 2);
    put(bytes, fields + 6, shSize, 2);
    put(bytes, fields + 8, layout.sections.size() + 1, 2);
    for (size_t i = 0; i < layout.segments.size(); ++i) {
        size_t at = header + i * phSize;
        put(bytes, at, 1, 4);  // PT_LOAD
        put(bytes, at + (layout.wide ? 8 : 4), layout.segments[i].first, word);
        put(bytes, at + (layout.wide ? 32 : 16), layout.segments[i].second, word);
    }
    for (size_t i = 0; i < layout.sections.size(); ++i) {
        size_t at = static_cast<size_t>(layout.sectionTable) + (i + 1) * shSize;
        put(bytes, at + 4, layout.sections[i].type, 4);
        put(bytes, at + (layout.wide ? 24 : 16), layout.sections[i].offset, word);
        put(bytes, at + (layout.wide ? 32 : 20), layout.sections[i].size, word);
    }
    return bytes;
}

constexpr uint32_t Progbits = 1, Nobits = 8;

TEST(ImageEndOf, ElfEndsAtTheLastTableOrFileExtent) {
    fixture::TempDir dir;
    struct Case {
        const char* name;
        ElfLayout layout;
        int32_t end;
    };
    // clang-format off
    const Case cases[] = {
        // Section headers last, as a linker writes them; a bss section far past them counts nothing.
        {"ELF64, section table last",
         {true, false, {{0, 0x400}}, {{Progbits, 0x400, 0x200}, {Nobits, 0x600, 0x10000}}, 0x600, 0x900},
         0x600 + 3 * 64},
        {"ELF32, section table last",
         {false, false, {{0, 0x300}}, {{Progbits, 0x300, 0x80}, {Nobits, 0x380, 0x9000}}, 0x380, 0x600},
         0x380 + 3 * 40},
        {"ELF64, a section's bytes last",
         {true, false, {{0, 0x200}}, {{Progbits, 0x700, 0x123}}, 0x200, 0x1000}, 0x823},
        {"ELF32, a segment's bytes last",
         {false, false, {{0, 0x900}}, {{Progbits, 0x100, 0x10}}, 0x100, 0xA00}, 0x900},
    };
    // clang-format on
    for (const Case& c : cases) {
        fixture::writeFile(dir.file("elf"), elfFile(c.layout));
        EXPECT_EQ(imageEndOfFile(dir.file("elf")), c.end) << c.name;
    }
}

TEST(ImageEndOf, RefusesDamagedOrForeignElf) {
    fixture::TempDir dir;
    struct Case {
        const char* name;
        ElfLayout layout;
    };
    // clang-format off
    const Case cases[] = {
        {"big-endian", {true, true, {{0, 0x100}}, {}, 0x100, 0x200}},
        {"section past the file end", {true, false, {{0, 0x100}}, {{Progbits, 0x100, 0x5000}}, 0x100, 0x400}},
        {"segment past the file end", {false, false, {{0, 0x5000}}, {}, 0x100, 0x400}},
        {"section table past the file end", {true, false, {{0, 0x100}}, {{Progbits, 0, 0}}, 0x3F0, 0x400}},
    };
    // clang-format on
    for (const Case& c : cases) {
        fixture::writeFile(dir.file("elf"), elfFile(c.layout));
        EXPECT_EQ(imageEndOfFile(dir.file("elf")), -1) << c.name;
    }
}

// A section count too large for the header's field is given in section 0's size field. A count
// whose table size wraps around 64 bits must not pass for a small table.
TEST(ImageEndOf, RefusesAnExtendedSectionCountPastTheFile) {
    fixture::TempDir dir;
    ElfLayout layout{true, false, {{0, 0x100}}, {}, 0x100, 0x400};
    struct Case {
        const char* name;
        uint64_t count;
        int32_t end;
    };
    // clang-format off
    const Case cases[] = {
        {"a count that fits", 3, 0x100 + 3 * 64},
        {"a count whose table wraps to 64 bytes", (uint64_t{1} << 58) + 1, -1},
        {"a count whose table wraps to nothing", uint64_t{1} << 58, -1},
        {"the largest count", ~uint64_t{0}, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string bytes = elfFile(layout);
        put(bytes, 60, 0, 2);                // e_shnum 0: the count is in section 0
        put(bytes, 0x100 + 32, c.count, 8);  // section 0's sh_size
        fixture::writeFile(dir.file("elf"), bytes);
        EXPECT_EQ(imageEndOfFile(dir.file("elf")), c.end) << c.name;
    }
}

// ---- PE --------------------------------------------------------------------------------------

// A Windows program as a linker lays it out: a DOS stub whose own header claims one page, the
// PE signature at `peAt`, the COFF header, a PE32+ optional header of 240 bytes with
// SizeOfHeaders, the section table, the sections' raw data and optionally the COFF symbol and
// string tables.
struct PeLayout {
    uint32_t peAt = 0x80;
    uint32_t headersSize = 0x400;
    std::vector<std::pair<uint32_t, uint32_t>> sections = {{0x400, 0x200}, {0x600, 0x400}};
    uint32_t symbolsAt = 0, symbols = 0, stringsLength = 0;
    uint32_t fileSize = 0xA00;
    bool signature = true;  // "PE\0\0" where the pointer leads
};

std::string peFile(const PeLayout& layout) {
    std::string bytes = "MZ" + fixture::le16(0x90) + fixture::le16(1);
    bytes.resize(std::max<size_t>(layout.fileSize, 0x40), '\0');
    put(bytes, 0x3C, layout.peAt, 4);
    if (layout.peAt + 24 + 240 + 40 * layout.sections.size() > bytes.size()) return bytes;
    if (layout.signature) bytes.replace(layout.peAt, 4, std::string("PE\0\0", 4));
    const size_t coff = layout.peAt + 4;
    put(bytes, coff + 2, layout.sections.size(), 2);
    put(bytes, coff + 8, layout.symbolsAt, 4);
    put(bytes, coff + 12, layout.symbols, 4);
    put(bytes, coff + 16, 240, 2);
    put(bytes, coff + 20, 0x20B, 2);  // PE32+
    put(bytes, coff + 20 + 60, layout.headersSize, 4);
    for (size_t i = 0; i < layout.sections.size(); ++i) {
        size_t entry = coff + 20 + 240 + 40 * i;
        put(bytes, entry + 16, layout.sections[i].second, 4);
        put(bytes, entry + 20, layout.sections[i].first, 4);
    }
    size_t strings = layout.symbolsAt + 18 * size_t{layout.symbols};
    if (layout.symbolsAt != 0 && strings + 4 <= bytes.size())
        put(bytes, strings, layout.stringsLength, 4);
    return bytes;
}

TEST(ImageEndOf, PeEndsAtItsLastHeaderSectionOrSymbolTable) {
    struct Case {
        const char* name;
        PeLayout layout;
        int32_t end;
    };
    PeLayout plain;
    PeLayout overlay = plain;
    overlay.fileSize = 0x2000;  // appended data behind the last section
    PeLayout symbols = overlay;
    symbols.symbolsAt = 0xA00;
    symbols.symbols = 10;
    symbols.stringsLength = 20;
    PeLayout headersLast = overlay;
    headersLast.headersSize = 0x1000;
    headersLast.sections = {{0x400, 0x200}};
    PeLayout emptySection = overlay;
    emptySection.sections = {{0x400, 0x200}, {0x1800, 0}};  // raw size 0: no file bytes
    PeLayout dosOnly = overlay;
    dosOnly.signature = false;  // a DOS program with a pointer-sized word at 3Ch
    PeLayout pastFile = overlay;
    pastFile.peAt = 0x7FFFFFF0;
    // clang-format off
    const Case cases[] = {
        {"sections last", plain, 0xA00},
        {"with an overlay", overlay, 0xA00},
        {"symbol and string tables last", symbols, 0xA00 + 180 + 20},
        {"headers last", headersLast, 0x1000},
        {"a section without raw data", emptySection, 0x600},
        {"no PE signature where the header points", dosOnly, 0x90},
        {"a pointer past the file", pastFile, 0x90},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(imageEndOf(layoutInMemory(peFile(c.layout))), c.end) << c.name;
}

TEST(ImageEndOf, RefusesCutOrDamagedPe) {
    std::string whole = peFile(PeLayout{});
    PeLayout sectionPast;
    sectionPast.sections = {{0x400, 0x200}, {0x600, 0x800}};
    PeLayout stringsPast;
    stringsPast.symbolsAt = 0x900;
    stringsPast.symbols = 4;
    stringsPast.stringsLength = 0x1000;
    PeLayout symbolsPast;
    symbolsPast.symbolsAt = 0x900;
    symbolsPast.symbols = 0x10000000;
    PeLayout headersPast;
    headersPast.headersSize = 0x4000;
    std::string smallOptional = whole;
    put(smallOptional, 0x80 + 4 + 16, 8, 2);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // clang-format off
    const Case cases[] = {
        {"cut in the COFF header", whole.substr(0, 0x80 + 10)},
        {"cut in the optional header", whole.substr(0, 0x80 + 24 + 30)},
        {"cut in the section table", whole.substr(0, 0x80 + 24 + 240 + 50)},
        {"cut in a section's raw data", whole.substr(0, 0x900)},
        {"a section past the file", peFile(sectionPast)},
        {"a string table past the file", peFile(stringsPast)},
        {"a symbol table past the file", peFile(symbolsPast)},
        {"headers past the file", peFile(headersPast)},
        {"an optional header too small for SizeOfHeaders", smallOptional},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(imageEndOf(layoutInMemory(c.bytes)), -1) << c.name;
}

TEST(ImageEndOf, BuiltZeloEndsAtItsFileEndAndKeepsThatEndWhenDataFollows) {
    std::string zelo = fixture::readFile(fixture::ZeloProgram);
    ASSERT_FALSE(zelo.empty()) << "the zelo program is not built in " ZELO_BINARY_DIR;
    EXPECT_EQ(imageEndOfFile(fixture::ZeloProgram), static_cast<int32_t>(zelo.size()));

    fixture::TempDir dir;
    fixture::BoundCopy copy = fixture::boundCopyOf({"one", "two"});
    copy.image = zelo;
    fixture::writeFile(dir.file("copy"), copy.bytes());
    EXPECT_EQ(imageEndOfFile(dir.file("copy")), static_cast<int32_t>(zelo.size()));
}

// ---- The index checks at the end of the file and of the text

// The index may run up to the file's last byte, leaving no text at all, and no byte further.
TEST(IndexChecks, AnIndexMayEndAtTheFileEndAndNoFurther) {
    struct Case {
        int16_t lines;
        int64_t room;  // bytes of the file from the block's start on
        const char* damage;
    };
    // clang-format off
    const Case cases[] = {
        {0, 14, nullptr},                                     // exactly the rest of the file
        {0, 13, "the index runs past the end of the file"},
        {3, 26, nullptr},
        {3, 27, nullptr},                                     // one byte of text behind it
        {3, 25, "the index runs past the end of the file"},
    };
    // clang-format on
    for (const Case& c : cases) {
        Text head = fixture::le32(IndexBlockFixed + LineEndSize * (c.lines + 1)) +
                    fixture::le16(c.lines) + fixture::le32(7);
        const char* damage = indexHeadDamage(head, c.room);
        EXPECT_STREQ(damage, c.damage) << c.lines << " lines in " << c.room << " bytes";
    }
}

// A line's CR may be the text's last byte, and lie no further.
TEST(IndexChecks, ALineEndMayBeTheTextsLastByteAndNoFurther) {
    struct Case {
        int32_t lastEnd, textBytes;
        const char* damage;
    };
    // clang-format off
    const Case cases[] = {
        {9, 12, nullptr},
        {12, 12, nullptr},                                    // the CR is the text's last byte
        {13, 12, "the line ends run past the text"},
    };
    // clang-format on
    for (const Case& c : cases) {
        Text ends = fixture::le32(-1) + fixture::le32(4) + fixture::le32(c.lastEnd);
        EXPECT_STREQ(lineEndsDamage(ends, 2, c.textBytes), c.damage)
            << "last line end " << c.lastEnd << " in a text of " << c.textBytes << " bytes";
    }
    EXPECT_STREQ(lineEndsDamage(fixture::le32(-1), 0, 0), nullptr) << "no line and no text";
}

}  // namespace
