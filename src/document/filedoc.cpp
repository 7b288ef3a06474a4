// A named text file or standard input as the document: the bytes converted to the display's
// code page as they are read, with tabs expanded and every line ended CR LF, exactly as the
// binder would bind them, so that the file looks the same viewed here and in a copy made of
// it. Reading stops at the first line the index cannot hold. The index comes from the
// conversion.
#include "document/filedoc.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "convert/convert.h"
#include "document/lines.h"
#include "platform/files.h"
#include "platform/hostinput.h"

namespace zelo {

namespace {

// File positions and line ends are 32-bit: a text must end before the largest of them.
constexpr size_t LargestText = INT32_MAX - 1;
// The title slot's field: a copy's title is its document's file name cut to this.
constexpr size_t TitleField = 30;
constexpr size_t InputBlock = size_t{1} << 18;

// The name in the display's code page, cut and trimmed as the title slot of a copy holds it.
Text titleOf(const std::string& path) {
    return STRIPR(toCp437(hostFileName(path), Encoding::Auto).text.substr(0, TitleField));
}

void takeIndex(const BoundText& bound) {
    if (lineIndex.entries == nullptr) allocateLineIndex();
    int16_t count = static_cast<int16_t>(bound.lineEnds.size() - 1);
    for (int16_t i = 0; i <= count; ++i)
        lineIndex.entries[i] = static_cast<int32_t>(bound.lineEnds[i]);
    lineIndex.lineCount = count;
    lineIndex.maxWidth = static_cast<int32_t>(bound.widest);
}

void startConversion(Conversion& conversion, Encoding encoding, const HostInput& input) {
    conversion.encoding = encoding;
    conversion.lineLimit = MaxLines;
    conversion.byteLimit = static_cast<int64_t>(LargestText);
    // A regular file's text is about its size (and short of it, when it is cut short).
    size_t expected = static_cast<size_t>(std::min<int64_t>(input.size, LargestText));
    conversionStart(conversion, input.regular ? expected + 2 * size_t{MaxLines} + 1 : 0);
}

// Reads the input to its end, or until the conversion takes no more, into the conversion; the
// blocks are kept in `raw` too when it is given. False on a failure to read.
bool convertFrom(HostInput& input, Conversion& conversion, Text* raw) {
    std::vector<char> block(InputBlock);
    size_t present = 0;  // how much of the text's memory is made present ahead of it
    while (!conversion.stopped) {
        size_t size = conversion.bound.text.size();
        if (size + InputBlock * 2 > present) {
            presentTextMemory(conversion.bound.text, present, size + InputBlock * 8);
            present = size + InputBlock * 8;
        }
        int64_t n = readHostInput(input, block.data(), block.size());
        if (n < 0) return false;
        if (n == 0) break;
        if (raw != nullptr) raw->append(block.data(), static_cast<size_t>(n));
        conversionFeed(conversion, block.data(), static_cast<size_t>(n));
    }
    return true;
}

// The input converted in one reading, UTF-8 unless a byte says otherwise: then it is read as
// Windows-1252 from its start again, a regular file from the file, a pipe from what was kept.
bool convertInput(HostInput& input, Conversion& conversion) {
    startConversion(conversion, Encoding::Utf8, input);
    conversion.restartable = true;
    Text raw;
    if (!convertFrom(input, conversion, input.regular ? nullptr : &raw)) return false;
    if (conversion.notUtf8) {
        int64_t invalidAt = conversion.report.invalidAt;
        conversion = Conversion{};
        startConversion(conversion, Encoding::Windows1252, input);
        if (input.regular && !rewindHostInput(input)) return false;
        conversionFeed(conversion, raw.data(), raw.size());
        raw = Text();
        if (!convertFrom(input, conversion, nullptr)) return false;
        conversion.report.invalidAt = invalidAt;
    }
    conversionFinish(conversion);
    return true;
}

// The input made the document, or the one-line reason it cannot be.
std::string takeDocument(HostInput& input, const std::string& name, const Text& title) {
    if (!input.failure.empty()) return "cannot read " + name + ": " + input.failure;
    Conversion conversion;
    bool read = convertInput(input, conversion);
    closeHostInput(input);
    if (!read) return "cannot read " + name + ": " + input.failure;
    if (conversion.overBytes) return name + " is too large to view";
    documentCutShort = conversion.overLines;
    BoundText& bound = conversion.bound;
    // A text cut short needs far less than the file's size that was set aside for it.
    if (documentCutShort) bound.text.shrink_to_fit();

    takeIndex(bound);
    documentSource.basePos = 0;
    documentSource.title = title;
    documentSource.dateText = input.modified;
    documentSource.inMemory = true;
    documentSource.text = std::move(bound.text);
    return "";
}

}  // namespace

bool documentCutShort = false;

std::string openFileDocument(const std::string& path) {
    HostInput input = openHostInput(path);
    return takeDocument(input, path, titleOf(path));
}

std::string openInputDocument() {
    HostInput input = openStandardInput();
    return takeDocument(input, "standard input", "(standard input)");
}

}  // namespace zelo
