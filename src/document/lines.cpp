// The line index, the document source and the read window: the three records through which
// every reader of document text finds a line and fetches its bytes, from the document channel
// or, for a converted file, from the lines held in memory and the file's own. The window is one
// block read with one seek, kept while the screen's text lies inside it; a row whose bytes lie
// past the block is read on its own.
#include "document/lines.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "bytes/bytes.h"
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

namespace {

constexpr char EndOfText = 26;

// Bytes of the shown file that go to `into` at `to`.
struct FileRun {
    size_t to;
    int64_t at;
    size_t length;
};

// Runs this close together in the file are read with one read, the bytes between dropped:
// consecutive lines there are apart by their line end only.
constexpr int64_t RunGap = 64;

// The bytes of `runs` read from the shown file into their places. Such a line was all plain
// bytes when it was converted: a file cut short since leaves blanks where its bytes are gone,
// and one written over since shows a blank for any byte that is not plain now, so that no line
// end, tab or end mark comes into a line from it.
void readFileRuns(const std::vector<FileRun>& runs, Text& into) {
    static Text span;
    for (size_t first = 0; first < runs.size();) {
        size_t last = first;
        int64_t end = runs[first].at + static_cast<int64_t>(runs[first].length);
        while (last + 1 < runs.size() && runs[last + 1].at >= end &&
               runs[last + 1].at - end <= RunGap) {
            ++last;
            end = runs[last].at + static_cast<int64_t>(runs[last].length);
        }
        span.resize(static_cast<size_t>(end - runs[first].at));
        size_t got = readHostInputAt(documentSource.file, runs[first].at, span.data(), span.size());
        std::fill(span.begin() + static_cast<std::ptrdiff_t>(got), span.end(), ' ');
        for (size_t at = plainBytes(span.data(), got); at < got;
             at += 1 + plainBytes(span.data() + at + 1, got - at - 1))
            span[at] = ' ';
        for (size_t i = first; i <= last; ++i)
            std::memcpy(into.data() + runs[i].to, span.data() + (runs[i].at - runs[first].at),
                        runs[i].length);
        first = last + 1;
    }
}

// The converted text from `pos` to before `end` (positions from 1), put together line by line:
// each line's bytes from where they are, its CR LF, and after the last line the byte 26.
void convertedBytesInto(int64_t pos, int64_t end, Text& into) {
    static std::vector<FileRun> runs;
    runs.clear();
    into.resize(static_cast<size_t>(end - pos));
    const int32_t* entries = lineIndex.entries;
    const int16_t lines = lineIndex.lineCount;
    // The first line whose LF, one past its CR, is at `pos` or after it.
    auto line =
        static_cast<int16_t>(std::lower_bound(entries + 1, entries + lines + 1, pos - 1) - entries);
    for (int64_t p = pos; p < end; ++line) {
        if (line > lines) {
            into[static_cast<size_t>(p - pos)] = EndOfText;
            break;
        }
        const int64_t start = int64_t{entries[line - 1]} + 2, cr = entries[line];
        if (p < cr) {
            const HeldLine& held = documentSource.lines[static_cast<size_t>(line)];
            const int64_t from = held.at + (p - start);
            const auto length = static_cast<size_t>(std::min(cr, end) - p);
            const auto to = static_cast<size_t>(p - pos);
            if (held.inFile)
                runs.push_back({to, from, length});
            else
                std::memcpy(into.data() + to, documentSource.held.data() + from, length);
            p += static_cast<int64_t>(length);
        }
        if (p < end && p == cr) into[static_cast<size_t>(p++ - pos)] = '\r';
        if (p < end && p == cr + 1) into[static_cast<size_t>(p++ - pos)] = '\n';
    }
    readFileRuns(runs, into);
}

}  // namespace

void documentBytesInto(int32_t pos, int32_t count, Text& into) {
    if (!documentSource.converted) {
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
    const int64_t size = documentSize();
    if (count <= 0 || pos > size) {
        into.clear();
        return;
    }
    convertedBytesInto(pos, std::min<int64_t>(int64_t{pos} + count, size + 1), into);
}

Text documentBytes(int32_t pos, int32_t count) {
    Text bytes;
    documentBytesInto(pos, count, bytes);
    return bytes;
}

int32_t documentSize() {
    if (!documentSource.converted) return FSIZE(DocumentChannel);
    // The last line's CR LF, then the byte 26.
    if (lineIndex.entries == nullptr) return 1;
    return static_cast<int32_t>(
        std::min<int64_t>(int64_t{lineIndex.entries[lineIndex.lineCount]} + 2, INT32_MAX));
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
