// The bound-copy loader on a file of any bytes: the image end, the walk over the blocks behind
// it, the index checks and the logo. A file the checks let through must give a line index
// every reader can trust; one they refuse must end the run through FATALERR, nothing else.
// The image end read from the file and from the same bytes in memory must agree, since the
// copy reads the one and the binder the other.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "document/boundcopy.h"
#include "document/lines.h"
#include "format/layout.h"
#include "fuzz_support.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/mapped.h"
#include "platform/terminal.h"

namespace {

using namespace zelo;

// The loader keeps the image end of the file it read last, by name and size: each input goes
// to the other of two names, so that no input is read with the image end of the one before.
std::string copyFile(bool second) {
    return fuzz::scratchDirectory("boundcopy") + (second ? "/copy2" : "/copy1");
}

void setUp() {
    // A screen of 50 rows is a VGA, the only adapter the logo is loaded on.
    terminal.termRows = 50;
    allocateLineIndex();
}

// Lines read through the document channel, as the read window reads them; a long index is
// read in part, so that an input stays quick.
constexpr int16_t LinesRead = 64;

// What the viewer relies on once the document is open: every line's bytes lie inside the file,
// and read whole.
void checkLineIndex(int64_t fileSize) {
    fuzz::require(lineIndex.lineCount >= 0 && lineIndex.lineCount <= MaxLines,
                  "the line count is in range");
    fuzz::require(documentSource.basePos >= 0 && documentSource.basePos <= fileSize,
                  "the text starts inside the file");
    fuzz::require(lineIndex.entries[0] == documentSource.basePos - 1,
                  "line 1 starts where the text does");
    fuzz::require(lineIndex.maxWidth >= 0, "the widest line is not negative");
    for (int32_t k = 1; k <= lineIndex.lineCount; ++k) {
        fuzz::require(lineIndex.entries[k] > lineIndex.entries[k - 1], "the line ends increase");
        fuzz::require(lineIndex.entries[k] <= fileSize, "every line ends inside the file");
    }
    for (int16_t k = 1; k <= std::min(lineIndex.lineCount, LinesRead); ++k) {
        int32_t length = lineLength(k);
        fuzz::require(documentBytes(lineIndex.entries[k - 1] + 2, length).size() ==
                          static_cast<size_t>(length),
                      "every line reads whole");
    }
}

void loadDocument(int64_t fileSize) {
    try {
        openBoundDocument();
        checkLineIndex(fileSize);
    } catch (const RunEnded& end) {
        fuzz::require(end.code == 255, "a refused copy ends as a fatal error");
    }
    FCLOSE();
}

void loadLogo() {
    Text logo;
    try {
        LOADLOGO("", 1, logo);
    } catch (const RunEnded& end) {
        fuzz::require(end.code == 255, "a refused logo ends as a fatal error");
    }
}

void compareImageEnds(const std::string& bytes) {
    MappedFile onDisk;
    fuzz::require(mapFile(runningCopyFile, onDisk), "the copy opens");
    int32_t fromFile = imageEndOf(LayoutFile{onDisk.bytes, onDisk.size});
    unmapFile(onDisk);
    int32_t fromMemory = imageEndOf(layoutInMemory(bytes));
    fuzz::require(fromFile == fromMemory, "the file and its bytes in memory have one image end");
    fuzz::require(fromFile >= -1 && fromFile <= static_cast<int64_t>(bytes.size()),
                  "the image end lies inside the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    const std::set<int> descriptors = fuzz::openDescriptors();
    static bool second = false;
    second = !second;
    runningCopyFile = copyFile(second);
    const std::string bytes = fuzz::textOf(data, size);
    fuzz::writeFile(runningCopyFile, bytes);
    loadDocument(static_cast<int64_t>(size));
    loadLogo();
    compareImageEnds(bytes);
    fuzz::closeDescriptorsBut(descriptors);
    return 0;
}
