// Where the executable image ends, so that the blocks appended behind it can be found: for a
// Windows program the end of the last of its headers, section contents and symbol tables, the
// DOS rule for any other file that starts with "MZ", and for an ELF file the end of the last
// of its header tables and section contents; then the checks of those blocks. The reader and the
// binder both rely on this one set of answers.
#include "format/layout.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace zelo {

LayoutFile layoutInMemory(std::string_view bytes) {
    return LayoutFile{bytes, static_cast<int64_t>(bytes.size())};
}

Text layoutBytes(const LayoutFile& file, int64_t offset, int64_t count) {
    if (offset < 0 || count <= 0 || offset >= file.size) return Text();
    count = std::min(count, file.size - offset);
    return Text(file.bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(count)));
}

namespace {

// `count` bytes of the file from 0-based `offset`; shorter where the file ends.
Text bytesAt(const LayoutFile& file, int64_t offset, int64_t count) {
    return layoutBytes(file, offset, count);
}

// The field widths and offsets of the two ELF classes.
struct ElfShape {
    size_t word;                                              // 4 or 8: addresses and offsets
    size_t phOff, shOff, phEntSize, phNum, shEntSize, shNum;  // in the file header
    size_t headerSize;                                        // the file header itself
    size_t pOffset, pFileSize, phMinSize;                     // in a program header
    size_t sType, sOffset, sSize, shMinSize;                  // in a section header
};

constexpr ElfShape Elf32{4, 28, 32, 42, 44, 46, 48, 52, 4, 16, 32, 4, 16, 20, 40};
constexpr ElfShape Elf64{8, 32, 40, 54, 56, 58, 60, 64, 8, 32, 56, 4, 24, 32, 64};

constexpr uint32_t ShtNobits = 8;  // a section that occupies no bytes of the file
constexpr uint32_t ShtNull = 0;
// The largest value, so that an unreadable part wins every std::max of the extents' ends.
constexpr uint64_t Unreadable = std::numeric_limits<uint64_t>::max();

// The end of `bytes` bytes at `offset`, or Unreadable when they do not lie inside the file.
uint64_t extentEnd(uint64_t offset, uint64_t bytes, uint64_t fileSize) {
    if (offset > fileSize || bytes > fileSize - offset) return Unreadable;
    return offset + bytes;
}

// The end of a table of `count` entries of `entrySize` bytes at `offset`, or Unreadable when
// the table does not lie inside the file. The count is compared before it is multiplied: a
// count read from a damaged file may be so large that the product wraps around.
uint64_t tableEnd(uint64_t offset, uint64_t count, uint64_t entrySize, uint64_t fileSize) {
    if (count == 0) return 0;
    if (entrySize == 0 || count > fileSize / entrySize) return Unreadable;
    return extentEnd(offset, count * entrySize, fileSize);
}

// The bytes of a table that tableEnd found inside the file.
Text tableBytes(const LayoutFile& file, uint64_t offset, uint64_t count, uint64_t entrySize) {
    return bytesAt(file, static_cast<int64_t>(offset), static_cast<int64_t>(count * entrySize));
}

// The program header table and the file bytes its entries describe.
uint64_t programExtentsEnd(const LayoutFile& file, const ElfShape& s, const Text& header,
                           uint64_t fileSize) {
    uint64_t offset = unsignedAt(header, s.phOff, s.word);
    uint64_t count = unsignedAt(header, s.phNum, 2);
    uint64_t entrySize = unsignedAt(header, s.phEntSize, 2);
    if (count == 0) return 0;
    if (entrySize < s.phMinSize) return Unreadable;
    uint64_t end = tableEnd(offset, count, entrySize, fileSize);
    if (end == Unreadable) return end;
    Text table = tableBytes(file, offset, count, entrySize);
    for (uint64_t i = 0; i < count; ++i) {
        size_t at = static_cast<size_t>(i * entrySize);
        uint64_t fileBytes = unsignedAt(table, at + s.pFileSize, s.word);
        if (fileBytes == 0) continue;
        end = std::max(end,
                       extentEnd(unsignedAt(table, at + s.pOffset, s.word), fileBytes, fileSize));
    }
    return end;
}

// The section header table and the file bytes of every section that has any.
uint64_t sectionExtentsEnd(const LayoutFile& file, const ElfShape& s, const Text& header,
                           uint64_t fileSize) {
    uint64_t offset = unsignedAt(header, s.shOff, s.word);
    uint64_t count = unsignedAt(header, s.shNum, 2);
    uint64_t entrySize = unsignedAt(header, s.shEntSize, 2);
    if (offset == 0) return 0;
    if (entrySize < s.shMinSize || offset > fileSize) return Unreadable;
    if (count == 0) {
        // Extended numbering: a table too long for the header's field gives its length in the
        // size field of section 0.
        count = unsignedAt(tableBytes(file, offset, 1, entrySize), s.sSize, s.word);
        if (count == 0) return Unreadable;
    }
    uint64_t end = tableEnd(offset, count, entrySize, fileSize);
    if (end == Unreadable) return end;
    Text table = tableBytes(file, offset, count, entrySize);
    for (uint64_t i = 0; i < count; ++i) {
        size_t at = static_cast<size_t>(i * entrySize);
        uint64_t type = unsignedAt(table, at + s.sType, 4);
        if (type == ShtNobits || type == ShtNull) continue;
        end = std::max(end, extentEnd(unsignedAt(table, at + s.sOffset, s.word),
                                      unsignedAt(table, at + s.sSize, s.word), fileSize));
    }
    return end;
}

int32_t elfImageEnd(const LayoutFile& file, const Text& ident, uint64_t fileSize) {
    // EI_CLASS 1 = 32-bit, 2 = 64-bit; EI_DATA 1 = little-endian.
    if (ident.size() < 6 || ident[5] != 1) return -1;
    const ElfShape* shape = ident[4] == 1 ? &Elf32 : ident[4] == 2 ? &Elf64 : nullptr;
    if (shape == nullptr) return -1;
    Text header = bytesAt(file, 0, static_cast<int64_t>(shape->headerSize));
    if (header.size() < shape->headerSize) return -1;
    uint64_t end = shape->headerSize;
    for (uint64_t part : {programExtentsEnd(file, *shape, header, fileSize),
                          sectionExtentsEnd(file, *shape, header, fileSize)}) {
        if (part == Unreadable) return -1;
        end = std::max(end, part);
    }
    return end > fileSize ? -1 : static_cast<int32_t>(end);
}

// ---- PE (a Windows program behind its DOS stub)

// Offsets of the PE32 and PE32+ headers that the image end depends on (the PE/COFF format).
constexpr size_t MzPeOffset = 0x3C;         // e_lfanew: where the PE signature stands
constexpr size_t CoffSize = 20;             // the COFF file header behind the signature
constexpr size_t CoffSections = 2;          // NumberOfSections
constexpr size_t CoffSymbols = 8;           // PointerToSymbolTable
constexpr size_t CoffSymbolCount = 12;      // NumberOfSymbols
constexpr size_t CoffOptionalSize = 16;     // SizeOfOptionalHeader
constexpr size_t OptionalHeadersSize = 60;  // SizeOfHeaders, the same in PE32 and PE32+
constexpr size_t SectionEntrySize = 40;
constexpr size_t SectionRawSize = 16;    // SizeOfRawData
constexpr size_t SectionRawOffset = 20;  // PointerToRawData
constexpr size_t SymbolSize = 18;

// Where the PE signature stands, or 0 when the MZ header points to none (a DOS program).
uint64_t peHeaderAt(const LayoutFile& file) {
    Text pointer = bytesAt(file, MzPeOffset, 4);
    if (pointer.size() < 4) return 0;
    uint64_t at = unsignedAt(pointer, 0, 4);
    if (at < MzPeOffset + 4) return 0;
    return bytesAt(file, static_cast<int64_t>(at), 4) == Text("PE\0\0", 4) ? at : 0;
}

// The raw data of every section in the section table.
uint64_t peSectionsEnd(const LayoutFile& file, uint64_t tableAt, uint64_t count,
                       uint64_t fileSize) {
    uint64_t end = tableEnd(tableAt, count, SectionEntrySize, fileSize);
    if (end == Unreadable) return end;
    Text table = tableBytes(file, tableAt, count, SectionEntrySize);
    for (uint64_t i = 0; i < count; ++i) {
        size_t at = static_cast<size_t>(i * SectionEntrySize);
        uint64_t rawBytes = unsignedAt(table, at + SectionRawSize, 4);
        if (rawBytes == 0) continue;
        end = std::max(end,
                       extentEnd(unsignedAt(table, at + SectionRawOffset, 4), rawBytes, fileSize));
    }
    return end;
}

// The COFF symbol table and the string table right behind it, whose first four bytes give its
// length including themselves.
uint64_t peSymbolsEnd(const LayoutFile& file, const Text& coff, uint64_t fileSize) {
    uint64_t at = unsignedAt(coff, CoffSymbols, 4);
    if (at == 0) return 0;
    uint64_t symbolsEnd = tableEnd(at, unsignedAt(coff, CoffSymbolCount, 4), SymbolSize, fileSize);
    if (symbolsEnd == Unreadable) return symbolsEnd;
    symbolsEnd = std::max(symbolsEnd, at);
    Text length = bytesAt(file, static_cast<int64_t>(symbolsEnd), 4);
    if (length.size() < 4) return Unreadable;
    return extentEnd(symbolsEnd, std::max<uint64_t>(unsignedAt(length, 0, 4), 4), fileSize);
}

int32_t peImageEnd(const LayoutFile& file, uint64_t peAt, uint64_t fileSize) {
    const uint64_t coffAt = peAt + 4;
    Text coff = bytesAt(file, static_cast<int64_t>(coffAt), CoffSize);
    if (coff.size() < CoffSize) return -1;
    const uint64_t optionalAt = coffAt + CoffSize;
    const uint64_t optionalSize = unsignedAt(coff, CoffOptionalSize, 2);
    if (optionalSize < OptionalHeadersSize + 4) return -1;
    Text optional = bytesAt(file, static_cast<int64_t>(optionalAt), OptionalHeadersSize + 4);
    if (optional.size() < OptionalHeadersSize + 4) return -1;
    const uint64_t tableAt = optionalAt + optionalSize;
    uint64_t end = extentEnd(0, unsignedAt(optional, OptionalHeadersSize, 4), fileSize);
    for (uint64_t part :
         {end, peSectionsEnd(file, tableAt, unsignedAt(coff, CoffSections, 2), fileSize),
          extentEnd(tableAt, 0, fileSize), peSymbolsEnd(file, coff, fileSize)}) {
        if (part == Unreadable) return -1;
        end = std::max(end, part);
    }
    return end > fileSize || end > uint64_t{INT32_MAX} ? -1 : static_cast<int32_t>(end);
}

int32_t mzImageEndOf(const LayoutFile& file, const Text& head) {
    if (uint64_t peAt = peHeaderAt(file))
        return peImageEnd(file, peAt, static_cast<uint64_t>(file.size));
    int32_t end = mzImageEnd(static_cast<int32_t>(unsignedAt(head, 2, 2)),
                             static_cast<int32_t>(unsignedAt(head, 4, 2)));
    return end < 6 || end > file.size ? -1 : end;
}

}  // namespace

bool isLogoHead(const Text& head) {
    int32_t textLength = static_cast<uint8_t>(head[4]);
    int32_t glyphs = static_cast<uint8_t>(head[5]);
    return glyphs <= MaxLogoGlyphs &&
           le32At(head, 0) == LogoBlockFixed + GlyphRecordSize * glyphs + textLength;
}

const char* indexHeadDamage(const Text& head, int64_t room) {
    if (head.size() < static_cast<size_t>(IndexBlockFixed)) return "the index block is cut off";
    int32_t blockLength = le32At(head, 0);
    int16_t count = le16At(head, 4);
    if (count < 0 || count > MaxLines) return "the line count is out of range";
    if (blockLength != IndexBlockFixed + LineEndSize * (count + 1))
        return "the block length does not match the line count";
    if (blockLength > room) return "the index runs past the end of the file";
    if (le32At(head, 6) < 0) return "the widest line is negative";
    return nullptr;
}

const char* lineEndsDamage(const Text& ends, int32_t count, int32_t textBytes) {
    int32_t previous = 0;
    for (int32_t i = 0; i <= count; ++i) {
        int32_t end = le32At(ends, static_cast<size_t>(i) * LineEndSize);
        if (i == 0 && end != -1) return "the first line end is not -1";
        if (i > 0 && end <= previous) return "the line ends do not increase";
        if (end > textBytes) return "the line ends run past the text";
        previous = end;
    }
    return nullptr;
}

int32_t mzImageEnd(int32_t lastPageBytes, int32_t pages) {
    return lastPageBytes == 0 ? pages * 512 : (pages - 1) * 512 + lastPageBytes;
}

int32_t imageEndOf(const LayoutFile& file) {
    int64_t fileSize = file.size;
    Text head = bytesAt(file, 0, 6);
    if (head.size() >= 6 && head[0] == 'M' && head[1] == 'Z') return mzImageEndOf(file, head);
    if (head.size() >= 6 && head.compare(0, 4,
                                         "\x7f"
                                         "ELF") == 0)
        return elfImageEnd(file, head, static_cast<uint64_t>(fileSize));
    return -1;
}

}  // namespace zelo
