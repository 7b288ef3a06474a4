// A file of any bytes given to the plain program to show: read whole and converted as the binder
// converts a document, its lines held in memory or found in the file. A file it takes reads as
// the text the conversion makes of its bytes, with an index whose every line ends in a CR of
// that text and reads whole; one it refuses gives its reason, and neither ends the run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/convert.h"
#include "document/filedoc.h"
#include "document/lines.h"
#include "fuzz_support.h"

namespace {

using namespace zelo;

const std::string& documentFile() {
    static const std::string path = fuzz::scratchDirectory("filedoc") + "/document.txt";
    return path;
}

void checkDocument(const std::string& bytes) {
    const Text text = documentBytes(1, documentSize());
    fuzz::require(documentSource.converted && documentSource.basePos == 0,
                  "the document is the converted text");
    fuzz::require(text == bindText(toCp437(bytes, Encoding::Auto).text, false).text ||
                      lineIndex.lineCount == MaxLines,
                  "the text is the conversion of the file's bytes");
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
    std::string bytes = fuzz::textOf(data, size);
    fuzz::writeFile(documentFile(), bytes);
    std::string refused = openFileDocument(documentFile());
    if (refused.empty())
        checkDocument(bytes);
    else
        fuzz::require(refused.find(documentFile()) != std::string::npos,
                      "a refusal names the file");
    return 0;
}
