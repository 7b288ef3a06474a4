// VIEWDOC: shows the document whose index is in place, from the opening line until the user
// leaves (a text cut short at the index's limit saying so first), then closes every channel.
// With no terminal to show it on, the document's lines go to standard output as UTF-8 with the
// host's line ends instead, read in blocks as the screen would.
#include "viewer/viewdoc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "bytes/cp437.h"
#include "dialogs/waitkey.h"
#include "document/filedoc.h"
#include "document/lines.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "shared/viewstate.h"
#include "viewer/draw.h"
#include "viewer/loop.h"

namespace zelo {

namespace {

constexpr int32_t PlainBlock = 25000;  // bytes read at a time for plain output
constexpr size_t PlainFlush = 65536;   // converted bytes gathered before one write
constexpr int16_t CutShortTenths = 50;
const char* const CutShortNote = "Showing the first 16000 lines; the rest was not read";

// The line shown at the top first: the start line, kept inside the document. A document
// without lines opens on line 0, which the drawing shows as an empty screen.
int16_t openingLine(int16_t startLine) {
    if (lineIndex.lineCount == 0) return 0;
    if (startLine > lineIndex.lineCount) return lineIndex.lineCount;
    return startLine < 1 ? int16_t{1} : startLine;
}

// The block of document bytes last read, and the file position of its first byte.
struct PlainBlockRead {
    int32_t start = 0;
    Text bytes;
};

// Appends line `line` to `out` as UTF-8, refilling the block whenever the line leaves it.
void appendLine(int16_t line, PlainBlockRead& block, std::string& out) {
    int32_t from = lineIndex.entries[line - 1] + 2;
    int32_t left = lineLength(line);
    while (left > 0) {
        int64_t blockEnd =
            static_cast<int64_t>(block.start) + static_cast<int64_t>(block.bytes.size());
        if (from < block.start || from >= blockEnd) {
            block.bytes = documentBytes(from, PlainBlock);
            block.start = from;
            if (block.bytes.empty()) break;
            blockEnd = static_cast<int64_t>(from) + static_cast<int64_t>(block.bytes.size());
        }
        int32_t take = static_cast<int32_t>(std::min<int64_t>(left, blockEnd - from));
        appendCp437AsUtf8(out, block.bytes.data() + (from - block.start),
                          static_cast<size_t>(take));
        from += take;
        left -= take;
    }
    out += hostLineEnd;
}

// Writes `out` to standard output; false when the reader has gone away (a closed pipe),
// which ends the output quietly as it ends a pager's.
bool flushPlain(std::string& out) {
    bool written =
        std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
    out.clear();
    if (written) return true;
    if (errno == EPIPE) return false;
    FATALERR(errno == ENOSPC ? "Disk full" : "Device I/O error");
}

void writePlainDocument() {
    PlainBlockRead block;
    std::string out;
    for (int16_t line = 1; line <= lineIndex.lineCount; ++line) {
        appendLine(line, block, out);
        if (out.size() >= PlainFlush && !flushPlain(out)) return;
    }
    flushPlain(out);
}

// A text cut at the line index's limit says so on the prompt row for five seconds, as other
// messages stay there. The keys typed meanwhile are commands, not answers: the first one ends
// the note and is then taken by the viewer, so a reader who pages on at once loses nothing.
void noteCutShort() {
    SETCURS(promptRow(), 1);
    selectBarColors();
    FMTOUT(promptFormat, {CutShortNote}, false);
    Text key = waitKeySince(CLOCKSEC(), CutShortTenths);
    if (!key.empty() && key != "X") screen.pendingKeys.push_front(key);
    selectTextColors();
    DRAWSCR(viewState.topLine);
}

}  // namespace

void VIEWDOC(int16_t& startLine) {
    viewState.leftColumn = 1;
    viewState.topLine = openingLine(startLine);
    selectTextColors();
    textWindow.winStart = 0;
    textWindow.winEnd = 0;
    textWindow.text.clear();
    if (terminal.plainOutput) {
        writePlainDocument();
    } else {
        DRAWSCR(viewState.topLine);
        if (documentCutShort) noteCutShort();
        VIEWLOOP();
    }
    FCLOSE();
}

}  // namespace zelo
