// The built-in document and the logo: SELFDOC finds the index behind the executable image and
// fills the line index from it without reading the text; LOADLOGO loads the logo's glyphs from
// the first block. Every length is checked against the file before it is trusted, so a copy
// whose appended data is missing or damaged ends with a message that says so, before any drawing.
#include "document/selfdoc.h"

#include <algorithm>
#include <cstddef>

#include "format/layout.h"
#include "document/lines.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "startup/options.h"
#include "startup/patch.h"

namespace zelo {

Text logoText;
Text runningCopyFile = "/proc/self/exe";

namespace {

constexpr int32_t BlockLengthSize = 4;
constexpr int32_t IndexPiece = 24000;   // whole entries per read, inside FGETN's limit
constexpr int32_t GlyphRows = 16;

void checkIndex(const char* damage) {
    if (damage != nullptr) FATALERR(std::string("Damaged document index: ") + damage);
}

// `count` bytes at 0-based `offset` of the file on `channel`, all of which the caller has
// checked to lie inside the file.
Text bytesAt(int32_t channel, int32_t offset, int32_t count) {
    FSEEK(channel, offset + 1);
    Text bytes;
    while (count > 0) {
        Text piece = FGETN(channel, count < IndexPiece ? count : IndexPiece);
        if (piece.empty()) FATALERR("Input past end of file");
        count -= static_cast<int32_t>(piece.size());
        bytes += piece;
    }
    return bytes;
}

// Whether `count` bytes from `offset` lie inside a file of `size` bytes.
bool inside(int64_t offset, int64_t count, int64_t size) {
    return offset >= 0 && count >= 0 && offset + count <= size;
}

// The 0-based offset of block `number` (1 = the first) behind the image, or -1 when the copy
// carries no appended data. A length that cannot hold itself or runs past the file is fatal.
int32_t blockOffset(int32_t channel, int16_t number, int32_t size, const char* damage) {
    int32_t imageEnd = imageEndOf(channel);
    if (imageEnd < 0) FATALERR("Damaged program header: it is not a program, or the file is cut short");
    if (imageEnd >= size) return -1;
    int64_t at = imageEnd;
    for (int16_t passed = 1; passed < number; ++passed) {
        if (!inside(at, BlockLengthSize, size)) FATALERR(damage);
        int32_t length = le32At(bytesAt(channel, static_cast<int32_t>(at), BlockLengthSize), 0);
        if (length < BlockLengthSize || !inside(at, length, size)) FATALERR(damage);
        at += length;
    }
    return static_cast<int32_t>(at);
}

// The fixed part of the index block at `at`, checked: line count and widest line.
void readIndexHead(int32_t channel, int32_t at, int32_t size, int32_t& blockLength) {
    int64_t room = static_cast<int64_t>(size) - at;
    Text head = bytesAt(channel, at, static_cast<int32_t>(std::min<int64_t>(room, IndexBlockFixed)));
    checkIndex(indexHeadDamage(head, room));
    blockLength = le32At(head, 0);
    lineIndex.lineCount = le16At(head, 4);
    lineIndex.maxWidth = le32At(head, 6);
}

// The line ends behind the fixed part, checked against the text of `textBytes` bytes and made
// file positions.
void readLineEnds(int32_t channel, int32_t at, int32_t textBytes) {
    int32_t count = lineIndex.lineCount;
    Text ends = bytesAt(channel, at, LineEndSize * (count + 1));
    checkIndex(lineEndsDamage(ends, count, textBytes));
    for (int32_t i = 0; i <= count; ++i)
        lineIndex.entries[i] = le32At(ends, static_cast<size_t>(LineEndSize * i)) + documentSource.basePos;
}

void openDocument() {
    FOPEN(runningCopyFile, DocumentChannel, ChannelMode::BinaryShared);
    int32_t size = FSIZE(DocumentChannel);
    const char* damage = "Damaged document layout: bad length of the logo block";
    int32_t index = blockOffset(DocumentChannel, 2, size, damage);
    if (index < 0) FATALERR("No document is bound to this copy");
    int32_t blockLength = 0;
    readIndexHead(DocumentChannel, index, size, blockLength);
    documentSource.basePos = index + blockLength;
    if (lineIndex.entries == nullptr) allocateLineIndex();
    readLineEnds(DocumentChannel, index + IndexBlockFixed, size - documentSource.basePos);
}

// The glyph records and the logo text of one LogoBlock, as LOADLOGO holds them until the
// file is closed.
struct LogoRecords {
    int16_t count = 0;
    uint8_t codes[MaxLogoGlyphs] = {};
    Text bitmaps[MaxLogoGlyphs];
    Text text;
};

// Reads the LogoBlock at `at`; false when its lengths do not describe a logo.
bool readLogo(int32_t channel, int32_t at, int32_t size, LogoRecords& logo) {
    if (!inside(at, LogoBlockFixed, size)) return false;
    Text head = bytesAt(channel, at, LogoBlockFixed);
    if (!isLogoHead(head)) return false;
    int32_t length = le32At(head, 0);
    int32_t glyphs = static_cast<uint8_t>(head[5]);
    if (!inside(at, length, size)) return false;
    Text body = bytesAt(channel, at + LogoBlockFixed, length - LogoBlockFixed);
    for (int32_t g = 0; g < glyphs; ++g) {
        size_t record = static_cast<size_t>(GlyphRecordSize * g);
        logo.codes[g] = static_cast<uint8_t>(body[record]);
        logo.bitmaps[g] = body.substr(record + 1, GlyphRows);
    }
    logo.count = static_cast<int16_t>(glyphs);
    logo.text = body.substr(static_cast<size_t>(GlyphRecordSize * glyphs));
    return true;
}

}  // namespace

void SELFDOC(const Text& titleSlot, const Text& dateSlot) {
    documentSource.title = slotTitle(titleSlot);
    documentSource.dateText = slotTitle(dateSlot);
    openDocument();
    VIEWDOC(startupOptions.startLine);
}

void LOADLOGO(const Text&, int16_t blockNumber, Text& logo) {
    // The add-on file serves only a run inside the development environment, which this system
    // does not have: the logo always comes from the running executable.
    int16_t major = 0, minor = 0;
    DOSVER(major, minor);
    if (HASVGA() == 0 || major < 3) return;

    int16_t channel = FREEFNUM();
    FOPEN(runningCopyFile, channel, ChannelMode::BinaryShared);
    int32_t size = FSIZE(channel);
    const char* damage = "Damaged logo block";
    int32_t at = blockOffset(channel, blockNumber, size, damage);
    LogoRecords records;
    bool readable = at < 0 || readLogo(channel, at, size, records);
    FCLOSE(channel);
    // A copy without appended data has no logo; SELFDOC reports the missing document.
    if (at < 0) return;
    if (!readable) FATALERR(damage);

    logo = records.text;
    for (int16_t g = 0; g < records.count; ++g) LOADGLYPH(records.codes[g], records.bitmaps[g]);
}

}  // namespace zelo
