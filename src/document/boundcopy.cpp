// The blocks behind the running copy's image: the index, which fills the line index without
// reading the text, and the logo, whose glyphs LOADLOGO loads from the first block. Every
// length is checked against the file before it is trusted, so a copy whose appended data is
// missing or damaged ends with a message that says so, before any drawing.
#include "document/boundcopy.h"

#include <algorithm>
#include <cstddef>

#include "document/lines.h"
#include "format/layout.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/mapped.h"
#include "platform/ownfile.h"
#include "platform/screen.h"

namespace zelo {

Text logoText;
Text runningCopyFile = RunningImage;

namespace {

constexpr int32_t BlockLengthSize = 4;
constexpr int32_t GlyphRows = 16;

void checkIndex(const char* damage) {
    if (damage != nullptr) FATALERR(std::string("Damaged document index: ") + damage);
}

// `count` bytes at 0-based `offset` of the file, all of which the caller has checked to lie
// inside the file.
Text bytesAt(const LayoutFile& file, int32_t offset, int32_t count) {
    Text bytes = layoutBytes(file, offset, count);
    if (bytes.size() < static_cast<size_t>(std::max(count, 0))) FATALERR("Input past end of file");
    return bytes;
}

// The running copy's image end, read from its header once: the logo and the document both lie
// behind it. It is kept with the file it was read from, since tests point at copies of their own.
struct ImageEndMemo {
    Text file;
    int64_t size = -1;
    int32_t imageEnd = -1;
};

ImageEndMemo imageEndMemo;

int32_t runningImageEnd(const LayoutFile& file) {
    if (imageEndMemo.file != runningCopyFile || imageEndMemo.size != file.size)
        imageEndMemo = ImageEndMemo{runningCopyFile, file.size, imageEndOf(file)};
    return imageEndMemo.imageEnd;
}

// The running copy's file mapped, and the layout's view of its bytes. The mapping goes with
// the record, also when a damaged copy ends the reading through FATALERR in a fuzz build.
struct CopyBytes {
    MappedFile mapped;
    LayoutFile file;
    CopyBytes() = default;
    CopyBytes(const CopyBytes&) = delete;
    CopyBytes& operator=(const CopyBytes&) = delete;
    ~CopyBytes() { unmapFile(mapped); }
};

bool copyOpen(CopyBytes& copy) {
    if (!mapFile(runningCopyFile, copy.mapped)) return false;
    copy.file = LayoutFile{copy.mapped.bytes, copy.mapped.size};
    return true;
}

// FOPEN has already reported a copy that cannot be opened.
void openRunningCopy(CopyBytes& copy) {
    if (!copyOpen(copy)) FATALERR("Device I/O error");
}

// Whether `count` bytes from `offset` lie inside a file of `size` bytes.
bool inside(int64_t offset, int64_t count, int64_t size) {
    return offset >= 0 && count >= 0 && offset + count <= size;
}

// The 0-based offset of block `number` (1 = the first) behind the image, or -1 when the copy
// carries no appended data. A length that cannot hold itself or runs past the file is fatal.
int32_t blockOffset(const LayoutFile& file, int16_t number, int32_t size, const char* damage) {
    int32_t imageEnd = runningImageEnd(file);
    if (imageEnd < 0)
        FATALERR("Damaged program header: it is not a program, or the file is cut short");
    if (imageEnd >= size) return -1;
    int64_t at = imageEnd;
    for (int16_t passed = 1; passed < number; ++passed) {
        if (!inside(at, BlockLengthSize, size)) FATALERR(damage);
        int32_t length = le32At(bytesAt(file, static_cast<int32_t>(at), BlockLengthSize), 0);
        if (length < BlockLengthSize || !inside(at, length, size)) FATALERR(damage);
        at += length;
    }
    return static_cast<int32_t>(at);
}

// The fixed part of the index block at `at`, checked: line count and widest line.
void readIndexHead(const LayoutFile& file, int32_t at, int32_t size, int32_t& blockLength) {
    int64_t room = static_cast<int64_t>(size) - at;
    Text head = bytesAt(file, at, static_cast<int32_t>(std::min<int64_t>(room, IndexBlockFixed)));
    checkIndex(indexHeadDamage(head, room));
    blockLength = le32At(head, 0);
    lineIndex.lineCount = le16At(head, 4);
    lineIndex.maxWidth = le32At(head, 6);
}

// The line ends behind the fixed part, checked against the text of `textBytes` bytes and made
// file positions.
void readLineEnds(const LayoutFile& file, int32_t at, int32_t textBytes) {
    int32_t count = lineIndex.lineCount;
    Text ends = bytesAt(file, at, LineEndSize * (count + 1));
    checkIndex(lineEndsDamage(ends, count, textBytes));
    for (int32_t i = 0; i <= count; ++i)
        lineIndex.entries[i] =
            le32At(ends, static_cast<size_t>(i) * LineEndSize) + documentSource.basePos;
}

}  // namespace

// A copy whose header makes no sense counts as carrying one: opening it reports the damage.
bool copyCarriesDocument() {
    CopyBytes copy;
    if (!copyOpen(copy)) return false;
    int32_t imageEnd = runningImageEnd(copy.file);
    bool carries = imageEnd < 0 || imageEnd < copy.file.size;
    return carries;
}

// The text itself is read through channel 1 by the read window; the index is read as bytes.
void openBoundDocument() {
    // Read-only and never created: a copy does not write its own file.
    FOPEN(runningCopyFile, DocumentChannel, ChannelMode::BinaryReadOnly);
    CopyBytes copy;
    openRunningCopy(copy);
    const LayoutFile& file = copy.file;
    int32_t size = static_cast<int32_t>(file.size);
    const char* damage = "Damaged document layout: bad length of the logo block";
    int32_t index = blockOffset(file, 2, size, damage);
    if (index < 0) FATALERR("No document is bound to this copy");
    int32_t blockLength = 0;
    readIndexHead(file, index, size, blockLength);
    documentSource.basePos = index + blockLength;
    if (lineIndex.entries == nullptr) allocateLineIndex();
    readLineEnds(file, index + IndexBlockFixed, size - documentSource.basePos);
}

namespace {

// The glyph records and the logo text of one LogoBlock, as LOADLOGO holds them until the
// file is closed.
struct LogoRecords {
    int16_t count = 0;
    uint8_t codes[MaxLogoGlyphs] = {};
    Text bitmaps[MaxLogoGlyphs];
    Text text;
};

// Reads the LogoBlock at `at`; false when its lengths do not describe a logo.
bool readLogo(const LayoutFile& file, int32_t at, int32_t size, LogoRecords& logo) {
    if (!inside(at, LogoBlockFixed, size)) return false;
    Text head = bytesAt(file, at, LogoBlockFixed);
    if (!isLogoHead(head)) return false;
    int32_t length = le32At(head, 0);
    int32_t glyphs = static_cast<uint8_t>(head[5]);
    if (!inside(at, length, size)) return false;
    Text body = bytesAt(file, at + LogoBlockFixed, length - LogoBlockFixed);
    for (int32_t g = 0; g < glyphs; ++g) {
        size_t record = static_cast<size_t>(g) * GlyphRecordSize;
        logo.codes[g] = static_cast<uint8_t>(body[record]);
        logo.bitmaps[g] = body.substr(record + 1, GlyphRows);
    }
    logo.count = static_cast<int16_t>(glyphs);
    logo.text = body.substr(static_cast<size_t>(glyphs) * GlyphRecordSize);
    return true;
}

}  // namespace

void LOADLOGO(const Text&, int16_t blockNumber, Text& logo) {
    // The add-on file serves only a run inside the development environment, which this system
    // does not have: the logo always comes from the running executable.
    int16_t major = 0, minor = 0;
    DOSVER(major, minor);
    if (HASVGA() == 0 || major < 3) return;

    // A copy that cannot be read has no logo either; opening its document reports it.
    CopyBytes copy;
    if (!copyOpen(copy)) return;
    int32_t size = static_cast<int32_t>(copy.file.size);
    const char* damage = "Damaged logo block";
    int32_t at = blockOffset(copy.file, blockNumber, size, damage);
    LogoRecords records;
    bool readable = at < 0 || readLogo(copy.file, at, size, records);
    // A copy without appended data has no logo; SELFDOC reports the missing document.
    if (at < 0) return;
    if (!readable) FATALERR(damage);

    logo = records.text;
    for (int16_t g = 0; g < records.count; ++g) LOADGLYPH(records.codes[g], records.bitmaps[g]);
}

}  // namespace zelo
