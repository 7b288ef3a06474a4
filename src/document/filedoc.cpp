// A named text file or standard input as the document: the bytes converted to the display's
// code page as they are read, with tabs expanded and every line ended CR LF, exactly as the
// binder would bind them, so that the file looks the same viewed here and in a copy made of
// it. Reading stops at the first line the index cannot hold. The index comes from the
// conversion. Only the lines the conversion changed are held: a line of a regular file whose
// bytes are the file's own is read from the file when it is shown, so a large file of plain
// text needs no memory of its size before its first screen.
#include "document/filedoc.h"

#include <algorithm>
#include <cstdint>
#include <memory>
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

// The lines of the text as the document source finds them: each ended line's bytes left in the
// file they are the bytes of, or moved to the held text, block by block, so that the
// conversion holds no more than the line it is in.
class LineCollector {
public:
    explicit LineCollector(size_t expected) {
        lines_.reserve(size_t{MaxLines} + 1);
        lines_.emplace_back();
        held_.reserve(expected);
    }

    void take(Conversion& conversion) {
        const BoundText& bound = conversion.bound;
        for (size_t line = lines_.size(); line < bound.lineEnds.size(); ++line) {
            int64_t source = bound.lineSources.empty() ? -1 : bound.lineSources[line];
            if (source >= 0) {
                lines_.push_back({source, true});
                continue;
            }
            // Line k's bytes run from the CR before it plus 2 to its own CR, in text positions
            // from 1 of which the first textHandedOut were handed out.
            int64_t start = bound.lineEnds[line - 1] + 2 - conversion.textHandedOut - 1;
            int64_t length = bound.lineEnds[line] - bound.lineEnds[line - 1] - 2;
            size_t size = held_.size(), after = size + static_cast<size_t>(length);
            if (after + InputBlock > present_) {
                // Ahead by as much again as is held, up to a few blocks: a file held whole
                // faults its pages in a few calls, one with few lines held in none to speak of.
                present_ = after + std::min(after + InputBlock, InputBlock * 8);
                presentTextMemory(held_, size, present_);
            }
            lines_.push_back({static_cast<int64_t>(size), false});
            held_.append(bound.text, static_cast<size_t>(start), static_cast<size_t>(length));
        }
        conversionHandOutLines(conversion);
    }

    // What was set aside for the held text and never written takes no memory.
    void giveTo(DocumentSource& source) {
        source.lines = std::move(lines_);
        source.held = std::move(held_);
    }

private:
    std::vector<HeldLine> lines_;
    Text held_;
    size_t present_ = 0;  // how much of the held text's memory is made present ahead of it
};

// Where the input can be read again, a line that is its own bytes may stay there.
void startConversion(Conversion& conversion, Encoding encoding, bool refersToFile) {
    conversion.encoding = encoding;
    conversion.lineLimit = MaxLines;
    conversion.byteLimit = static_cast<int64_t>(LargestText);
    conversion.tracksSources = refersToFile;
    conversionStart(conversion, InputBlock * 2);
}

// A regular file's lines held may be any part of it.
size_t expectedHeld(const HostInput& input) {
    if (!input.regular) return 0;
    return static_cast<size_t>(std::min<int64_t>(input.size, LargestText)) + 2 * size_t{MaxLines};
}

// Reads the input to its end, or until the conversion takes no more, into the conversion and
// the lines; the blocks are kept in `raw` too when it is given. False on a failure to read.
bool convertFrom(HostInput& input, Conversion& conversion, LineCollector& lines, Text* raw,
                 int64_t& read) {
    std::vector<char> block(InputBlock);
    while (!conversion.stopped) {
        int64_t n = readHostInput(input, block.data(), block.size());
        if (n < 0) return false;
        if (n == 0) break;
        read += n;
        if (raw != nullptr) raw->append(block.data(), static_cast<size_t>(n));
        conversionFeed(conversion, block.data(), static_cast<size_t>(n));
        lines.take(conversion);
    }
    return true;
}

// The input converted in one reading, UTF-8 unless a byte says otherwise: then it is read as
// Windows-1252 from its start again, a regular file from the file, a pipe from what was kept.
// `read` counts the bytes read.
bool convertOnce(HostInput& input, Conversion& conversion, std::unique_ptr<LineCollector>& lines,
                 bool refersToFile, int64_t& read) {
    startConversion(conversion, Encoding::Utf8, refersToFile);
    conversion.restartable = true;
    Text raw;
    lines = std::make_unique<LineCollector>(expectedHeld(input));
    if (!convertFrom(input, conversion, *lines, input.regular ? nullptr : &raw, read)) return false;
    // Only the end of the input tells of a sequence it cuts short.
    conversionFinish(conversion);
    if (conversion.notUtf8) {
        int64_t invalidAt = conversion.report.invalidAt;
        conversion = Conversion{};
        startConversion(conversion, Encoding::Windows1252, refersToFile);
        if (input.regular && !rewindHostInput(input)) return false;
        lines = std::make_unique<LineCollector>(expectedHeld(input));
        conversionFeed(conversion, raw.data(), raw.size());
        raw = Text();
        lines->take(conversion);
        read = 0;
        if (!convertFrom(input, conversion, *lines, nullptr, read)) return false;
        conversionFinish(conversion);
        conversion.report.invalidAt = invalidAt;
    }
    lines->take(conversion);
    return true;
}

// The lines of a regular file that are its own bytes are left in it, unless the file is not
// what its size said when it was read (a file of the system's that makes its bytes as it is
// read, or one written meanwhile): then it is read again, every line held as that reading
// found it.
bool convertInput(HostInput& input, Conversion& conversion, DocumentSource& source) {
    const int64_t size = input.size - input.start;
    bool refersToFile = input.regular && size > 0;
    std::unique_ptr<LineCollector> lines;
    int64_t read = 0;
    if (!convertOnce(input, conversion, lines, refersToFile, read)) return false;
    // A text too large to view is refused as it stands.
    if (refersToFile && !conversion.overBytes &&
        ((read != size && !conversion.overLines) || read > size || !hostInputUnchanged(input))) {
        conversion = Conversion{};
        if (!rewindHostInput(input)) return false;
        read = 0;
        if (!convertOnce(input, conversion, lines, false, read)) return false;
    }
    lines->giveTo(source);
    return true;
}

// The input made the document, or the one-line reason it cannot be.
std::string takeDocument(HostInput& input, const std::string& name, const Text& title) {
    if (!input.failure.empty()) return "cannot read " + name + ": " + input.failure;
    Conversion conversion;
    DocumentSource source;
    if (!convertInput(input, conversion, source)) {
        closeHostInput(input);
        return "cannot read " + name + ": " + input.failure;
    }
    if (conversion.overBytes) {
        closeHostInput(input);
        return name + " is too large to view";
    }
    documentCutShort = conversion.overLines;

    takeIndex(conversion.bound);
    source.basePos = 0;
    source.title = title;
    source.dateText = input.modified;
    source.converted = true;
    // The lines that are its own are read from it while it is shown.
    source.file = input;
    closeHostInput(documentSource.file);
    documentSource = std::move(source);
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
