// The line index, the document source and the read window: how every reader of document
// text finds its lines and fetches their bytes.
#pragma once

#include <cstdint>

#include "format/layout.h"
#include "platform/text.h"

namespace zelo {

// entries[k] is the 1-based file position of the CR that ends line k; entries[0] is basePos - 1.
// Line k runs from entries[k-1] + 2 to entries[k] - 1.
struct LineIndex {
    int32_t* entries = nullptr;   // indices 0 .. MaxLines, allocated once at start-up
    int16_t lineCount = 0;
    int32_t maxWidth = 0;
};

struct DocumentSource {
    int32_t basePos = 0;          // bytes of the file before the text
    Text title;
    Text dateText;
};

struct TextWindow {
    int32_t winStart = 0;         // file position of the window's first byte; 0 = empty
    int32_t winEnd = 0;           // winStart + requested size - 1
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

void FILLWIN(int32_t pos, int32_t span);
Text WINTEXT(int32_t pos, int32_t count);

}  // namespace zelo
