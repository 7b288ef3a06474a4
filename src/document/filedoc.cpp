// A named text file as the document: the bytes converted to the display's code page with tabs
// expanded and every line ended CR LF, exactly as the binder would bind them, so that the file
// looks the same viewed here and in a copy made of it. The index comes from the conversion.
#include "document/filedoc.h"

#include <algorithm>
#include <cstdint>

#include "convert/convert.h"
#include "document/lines.h"
#include "platform/files.h"

namespace zelo {

namespace {

// File positions and line ends are 32-bit: a text must end before the largest of them.
constexpr size_t LargestText = INT32_MAX - 1;
// The title slot's field: a copy's title is its document's file name cut to this.
constexpr size_t TitleField = 30;

std::string fileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name in the display's code page, cut and trimmed as the title slot of a copy holds it.
Text titleOf(const std::string& path) {
    return STRIPR(toCp437(fileNameOf(path), Encoding::Auto).text.substr(0, TitleField));
}

void takeIndex(const BoundText& bound) {
    if (lineIndex.entries == nullptr) allocateLineIndex();
    int16_t count = static_cast<int16_t>(bound.lineEnds.size() - 1);
    for (int16_t i = 0; i <= count; ++i)
        lineIndex.entries[i] = static_cast<int32_t>(bound.lineEnds[i]);
    lineIndex.lineCount = count;
    lineIndex.maxWidth = static_cast<int32_t>(bound.widest);
}

// A text of more lines than the index holds keeps its first MaxLines, each still ended CR LF,
// and the end mark after them.
void cutToMaxLines(BoundText& bound) {
    documentCutShort = bound.lineEnds.size() - 1 > static_cast<size_t>(MaxLines);
    if (!documentCutShort) return;
    bound.lineEnds.resize(static_cast<size_t>(MaxLines) + 1);
    bound.text.resize(static_cast<size_t>(bound.lineEnds.back() + 1));  // 1-based: past the LF
    bound.text += '\x1a';
    bound.widest = 0;
    for (size_t i = 1; i < bound.lineEnds.size(); ++i)
        bound.widest = std::max(bound.widest, bound.lineEnds[i] - bound.lineEnds[i - 1] - 2);
}

// The bytes read from `name` made the document, or the one-line reason they cannot be.
std::string takeDocument(HostFile& file, const std::string& name, const Text& title) {
    if (file.bytes.size() > LargestText) return name + " is too large to view";
    Cp437Text converted = toCp437(file.bytes, Encoding::Auto);
    file.bytes = Text();  // the file's bytes are not needed beside the text
    if (!converted.error.empty()) return name + " " + converted.error;
    BoundText bound = bindText(converted.text, false);
    converted.text = Text();
    cutToMaxLines(bound);
    if (bound.text.size() > LargestText) return name + " is too large to view";

    takeIndex(bound);
    documentSource.basePos = 0;
    documentSource.title = title;
    documentSource.dateText = file.modified;
    documentSource.inMemory = true;
    documentSource.text = std::move(bound.text);
    return "";
}

}  // namespace

bool documentCutShort = false;

std::string openFileDocument(const std::string& path) {
    HostFile file = readHostFile(path, LargestText);
    if (!file.failure.empty()) return "cannot read " + path + ": " + file.failure;
    return takeDocument(file, path, titleOf(path));
}

std::string openInputDocument() {
    HostFile file = readStandardInput(LargestText);
    if (!file.failure.empty()) return "cannot read standard input: " + file.failure;
    return takeDocument(file, "standard input", "(standard input)");
}

}  // namespace zelo
