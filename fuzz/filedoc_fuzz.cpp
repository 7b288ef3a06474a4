// A file of any bytes given to the plain program to show: read whole, converted as the binder
// converts a document and held in memory with its line index. A file it takes gives an index
// whose every line ends in a CR of the text and reads whole; one it refuses gives its reason,
// and neither ends the run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/filedoc.h"
#include "document/lines.h"
#include "fuzz_support.h"

namespace {

using namespace zelo;

const std::string& documentFile() {
    static const std::string path = fuzz::scratchDirectory("filedoc") + "/document.txt";
    return path;
}

void checkDocument() {
    const Text& text = documentSource.text;
    fuzz::require(documentSource.inMemory && documentSource.basePos == 0,
                  "the document is the text in memory");
    fuzz::require(lineIndex.lineCount >= 0 && lineIndex.lineCount <= MaxLines,
                  "the line count is in range");
    fuzz::require(lineIndex.entries[0] == -1, "line 1 starts at the text's start");
    for (int16_t k = 1; k <= lineIndex.lineCount; ++k) {
        int32_t end = lineIndex.entries[k];
        fuzz::require(end > lineIndex.entries[k - 1], "the line ends increase");
        fuzz::require(end >= 1 && static_cast<size_t>(end) <= text.size() &&
                          text[static_cast<size_t>(end) - 1] == '\r',
                      "every line ends in a CR of the text");
        int32_t length = lineLength(k);
        fuzz::require(documentBytes(lineIndex.entries[k - 1] + 2, length).size() ==
                          static_cast<size_t>(length),
                      "every line reads whole");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeFile(documentFile(), fuzz::textOf(data, size));
    documentSource = DocumentSource{};
    std::string refused = openFileDocument(documentFile());
    if (refused.empty())
        checkDocument();
    else
        fuzz::require(refused.find(documentFile()) != std::string::npos,
                      "a refusal names the file");
    return 0;
}
