// The line index, the document source and the read window: the three records through which
// every reader of document text finds a line and fetches its bytes, from the document channel
// or from the text held in memory. The window is one block read with one seek, kept while the
// screen's text lies inside it; a row whose bytes lie past the block is read on its own.
#include "document/lines.h"

#include <algorithm>
#include <climits>

#include "platform/fatal.h"
#include "platform/files.h"

namespace zelo {

LineIndex lineIndex;
DocumentSource documentSource;
TextWindow textWindow;

namespace {

constexpr int32_t WindowLead = 1000;  // bytes kept before the requested position

}  // namespace

void allocateLineIndex() {
    // One array for the whole run, so that filling and reading the index allocate nothing.
    static int32_t storage[MaxLines + 1];
    lineIndex.entries = storage;
}

int32_t lineLength(int16_t line) {
    if (lineIndex.entries == nullptr || line < 1 || line > lineIndex.lineCount) return 0;
    int32_t length = lineIndex.entries[line] - lineIndex.entries[line - 1] - 2;
    return std::max(length, 0);
}

void documentBytesInto(int32_t pos, int32_t count, Text& into) {
    if (!documentSource.inMemory) {
        // A read that goes on where the last one ended keeps the channel's buffer: a seek
        // would drop it. The bytes come straight into `into`, in one read.
        if (channelPosition(DocumentChannel) != pos) FSEEK(DocumentChannel, pos);
        into.resize(static_cast<size_t>(std::max(count, 0)));
        into.resize(channelReadInto(DocumentChannel, into.data(), into.size()));
        return;
    }
    // As the channel would answer: a position before the first byte is no record, and a read
    // at or past the end gives nothing.
    if (pos < 1) FATALERR("Bad record number");
    const Text& text = documentSource.text;
    size_t offset = static_cast<size_t>(pos - 1);
    if (count <= 0 || offset >= text.size()) {
        into.clear();
        return;
    }
    into.assign(text, offset, static_cast<size_t>(count));
}

Text documentBytes(int32_t pos, int32_t count) {
    Text bytes;
    documentBytesInto(pos, count, bytes);
    return bytes;
}

int32_t documentSize() {
    if (!documentSource.inMemory) return FSIZE(DocumentChannel);
    return static_cast<int32_t>(std::min<size_t>(documentSource.text.size(), INT32_MAX));
}

void FILLWIN(int32_t pos, int32_t span) {
    int64_t wanted = static_cast<int64_t>(pos) + span;
    if (pos >= textWindow.winStart && wanted <= textWindow.winEnd) return;

    textWindow.text.clear();
    textWindow.winStart = std::max(pos - WindowLead, 1);
    int32_t size = std::clamp(FREESPC() - ReadWindowReserve, ReadWindowMin, ReadWindowMax);
    textWindow.winEnd = size + textWindow.winStart - 1;
    textWindow.text = documentBytes(textWindow.winStart, size);
}

Text WINTEXT(int32_t pos, int32_t count) {
    if (count <= 0 || pos < textWindow.winStart || textWindow.winStart == 0) return Text();
    size_t offset = static_cast<size_t>(pos - textWindow.winStart);
    if (offset >= textWindow.text.size()) return Text();
    return textWindow.text.substr(offset, static_cast<size_t>(count));
}

Text WINROW(int32_t pos, int32_t count) {
    if (count <= 0) return Text();
    const int64_t pastWindow =
        int64_t{textWindow.winStart} + static_cast<int64_t>(textWindow.text.size());
    if (textWindow.winStart > 0 && pos >= textWindow.winStart && int64_t{pos} + count <= pastWindow)
        return textWindow.text.substr(static_cast<size_t>(pos - textWindow.winStart),
                                      static_cast<size_t>(count));
    return documentBytes(pos, count);
}

}  // namespace zelo
