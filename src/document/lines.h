// The line index, the document source and the read window: how every reader of document
// text finds its lines and fetches their bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "format/layout.h"
#include "platform/hostinput.h"
#include "platform/text.h"

namespace zelo {

// entries[k] is the 1-based file position of the CR that ends line k; entries[0] is basePos - 1.
// Line k runs from entries[k-1] + 2 to entries[k] - 1.
struct LineIndex {
    int32_t* entries = nullptr;  // indices 0 .. MaxLines, allocated once at start-up
    int16_t lineCount = 0;
    int32_t maxWidth = 0;
};

// Where the bytes of a line of a converted document are: in the file shown, as they are there,
// or in the held text, where the conversion made them.
struct HeldLine {
    int64_t at = 0;  // the offset of its first byte in the file or in `held`
    bool inFile = false;
};

// The text is read through the document channel, or, for a file or input that the plain
// program was given to show, it is the converted text: its lines ended CR LF and then the
// byte 26, each line's bytes found through `lines`. File positions count the same either way.
struct DocumentSource {
    int32_t basePos = 0;  // bytes of the file before the text
    Text title;
    Text dateText;
    bool converted = false;       // the document is `lines`, not the channel's file
    std::vector<HeldLine> lines;  // entry k for line k, from 1
    Text held;                    // the bytes of the lines the conversion made
    HostInput file;               // read for the lines whose bytes are its own
};

struct TextWindow {
    int32_t winStart = 0;  // file position of the window's first byte; 0 = empty
    int32_t winEnd = 0;    // winStart + requested size - 1
    Text text;
};

extern LineIndex lineIndex;
extern DocumentSource documentSource;
extern TextWindow textWindow;

constexpr int32_t DocumentChannel = 1;

void allocateLineIndex();

// Length of line k (1 <= k <= lineCount); a line whose CR follows the previous CR directly
// counts as empty rather than -1 long.
int32_t lineLength(int16_t line);

// The one way the readers of document text (the read window, the search, copy and print, the
// plain output) fetch it: `count` bytes from file position `pos` (from 1), fewer where the
// document ends.
Text documentBytes(int32_t pos, int32_t count);
// The same into `into`, whose storage is reused: a reader that fetches window after window
// (the search) allocates and clears nothing each time.
void documentBytesInto(int32_t pos, int32_t count, Text& into);
// The bytes of the document's file, as far as positions reach.
int32_t documentSize();

void FILLWIN(int32_t pos, int32_t span);
Text WINTEXT(int32_t pos, int32_t count);
// The bytes one screen row shows: `count` bytes from file position `pos`, fewer where the
// document ends. The window serves them when it holds them all; the row of a line that lies
// past the window (lines of thousands of bytes) has its bytes read on their own, so every row
// that holds a line shows it.
Text WINROW(int32_t pos, int32_t count);

}  // namespace zelo
