// Where the executable image ends, so that the blocks appended behind it can be found: the
// DOS rule for a file that starts with "MZ", and for an ELF file the end of the last of its
// header tables and section contents; then the checks of those blocks. The reader and the
// binder both rely on this one set of answers.
#include "format/layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>

namespace zelo {

LayoutFile layoutInMemory(std::string_view bytes) {
    return LayoutFile{bytes, -1, static_cast<int64_t>(bytes.size())};
}

bool layoutOpen(const std::string& hostPath, LayoutFile& file) {
    file = LayoutFile{};
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    file.fd = fd;
    file.size = info.st_size;
    return true;
}

void layoutClose(LayoutFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file = LayoutFile{};
}

Text layoutBytes(const LayoutFile& file, int64_t offset, int64_t count) {
    if (offset < 0 || count <= 0 || offset >= file.size) return Text();
    count = std::min(count, file.size - offset);
    if (file.fd < 0)
        return Text(file.bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(count)));
    Text bytes(static_cast<size_t>(count), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::pread(file.fd, bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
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
    if (head.size() >= 6 && head[0] == 'M' && head[1] == 'Z') {
        int32_t end = mzImageEnd(static_cast<int32_t>(unsignedAt(head, 2, 2)),
                                 static_cast<int32_t>(unsignedAt(head, 4, 2)));
        return end < 6 || end > fileSize ? -1 : end;
    }
    if (head.size() >= 6 && head.compare(0, 4,
                                         "\x7f"
                                         "ELF") == 0)
        return elfImageEnd(file, head, static_cast<uint64_t>(fileSize));
    return -1;
}

}  // namespace zelo
