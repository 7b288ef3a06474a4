// A stand-in for a bound copy's document steps, bound by tunezelo like zelo itself: it reads
// its own slots, loads the logo, opens its document with SELFDOC and, with output forced to
// plain lines, writes the document to standard output. Afterwards it reports on standard
// error what SELFDOC filled in:  title=[...] date=[...] base=N lines=N widest=N logo=N
#include <cstdio>

#include "document/boundcopy.h"
#include "document/lines.h"
#include "platform/terminal.h"
#include "startup/patch.h"
#include "startup/selfdoc.h"

using namespace zelo;

int main(int argc, char** argv) {
    platformStart(argc, argv);
    terminal.plainOutput = true;
    allocateLineIndex();
    PatchArea slots = patchArea();
    LOADLOGO("OWLMARK.ADD", 1, logoText);
    SELFDOC(slots.titleSlot, slots.dateSlot);
    std::fprintf(stderr, "title=[%s] date=[%s] base=%d lines=%d widest=%d logo=%zu\n",
                 documentSource.title.c_str(), documentSource.dateText.c_str(),
                 documentSource.basePos, lineIndex.lineCount, lineIndex.maxWidth, logoText.size());
    return 0;
}
