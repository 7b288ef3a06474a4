// Copy and print: COPYDLG asks on the prompt row which lines to write and where, WRITERNG moves
// their bytes from the document channel to channel 2 in blocks of at most CopyBlock bytes: to
// a printer unchanged, wrapped in the printer control strings when the destination is the
// printer port; to a file as the lines' text in UTF-8, each ended as the host's text files end
// their lines. A destination that fails is
// reported on the prompt row and the viewer goes on; the output channel has left it as it was.
#include "dialogs/copy.h"

#include <algorithm>

#include "bytes/cp437.h"
#include "dialogs/editline.h"
#include "dialogs/fspec.h"
#include "dialogs/waitkey.h"
#include "document/lines.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "shared/viewstate.h"

namespace zelo {

namespace {

constexpr int16_t NameFieldColumn = 30;
constexpr int16_t NameFieldWidth = 40;
constexpr int16_t MessageTenths = 50;
// A document with a line wider than this is printed with the wide set-up string.
constexpr int32_t NarrowPrintColumns = 80;

const char* const QuestionWithoutMark = " <F>ile or <S>creen (F, S, or Esc)? ";
const char* const QuestionWithMark = " <F>ile, <M>arked text, or <S>creen (F, M, S, or Esc)? ";
const char* const ExistsQuestion = "File already exists (A=append, O=overwrite, Esc=stop)? ";

void writePrompt(const Text& message) {
    SETCURS(promptRow(), 1);
    FMTOUT(promptFormat, {message}, false);
}

// The next key that arrives, upper-cased: a plain key as its character, an extended key as
// its two characters.
Text nextKey() {
    for (;;) {
        Text key = GETKEY();
        if (!key.empty()) return UPPERTXT(key);
    }
}

bool rangeAnswer(const Text& key) {
    return key == "F" || key == "S" || key == escText || (key == "M" && viewState.markStart > 0);
}

// "F", "M", "S" or Esc; every other key sounds the bell and the question waits on.
Text askRange(const Text& mode) {
    selectBarColors();
    writePrompt(mode + (viewState.markStart == 0 ? QuestionWithoutMark : QuestionWithMark));
    for (;;) {
        Text key = nextKey();
        if (rangeAnswer(key)) return key;
        BEEP();
    }
}

// "A", "O" or Esc; other keys are ignored without a sound.
Text askExisting() {
    SETCURS(promptRow(), 1);
    PUTTEXT(BLANKS(ScreenColumns));
    SETCURS(promptRow(), 1);
    PUTTEXT(ExistsQuestion);
    for (;;) {
        Text key = nextKey();
        if (key == "A" || key == "O" || key == escText) return key;
    }
}

// A completed name without extension ends in ".", which DOS takes as no extension at all.
Text fileNameOf(const Text& completed) {
    size_t n = completed.size();
    bool emptyExtension = n >= 2 && completed[n - 1] == '.' && completed[n - 2] != '.' &&
                          completed[n - 2] != '\\' && completed[n - 2] != ':';
    return emptyExtension ? completed.substr(0, n - 1) : completed;
}

void refuseName() { showPromptMessage("Invalid file name; try Alt-C again with new name"); }

// The file name of a copy as typed (target, the one entry written) and completed (name, its
// DOS form for the messages), and the write mode; false when the user stopped or the name is
// refused, and nothing is to be written. Any entry of the typed name gets the question, also one
// that cannot be read or a link that leads nowhere: writing would replace or create it.
bool askCopyTarget(Text& name, Text& target, Text& writeMode) {
    writeMode = "O";
    SETCURS(promptRow(), 1);
    selectBarColors();
    CLREOL();
    PUTTEXT("Enter file name to write to? ");
    target = EDITLINE(NameFieldColumn, promptRow(), Text(), NameFieldWidth, colorScheme.barFg,
                      colorScheme.barBg);
    if (entryExists(target)) {
        Text answer = askExisting();
        if (answer == escText) return false;
        writeMode = answer;
    }
    int16_t status = 0;
    EXTFSPEC(target, Text(), name, status);
    if (status != 0) {
        refuseName();
        return false;
    }
    return true;
}

// Without a port there is nowhere to print to; the user is told and nothing is written.
bool printerPortSet() {
    if (!printerSettings.port.empty()) return true;
    showPromptMessage("No printer port is set; give one with /Pport or in ZELO.INI");
    return false;
}

void rangeOfChoice(const Text& choice, int16_t& first, int16_t& last) {
    if (choice == "F") {
        first = 1;
        last = lineIndex.lineCount;
    } else if (choice == "M") {
        first = viewState.markStart;
        last = viewState.markEnd;
    } else {
        first = viewState.topLine;
        last = lastLineShown();  // the rows the terminal shows, on a short one fewer
    }
}

// A device such as "LPT1:" is opened in binary mode, which passes every byte unchanged.
Text openDestination(const Text& name, const Text& target, const Text& writeMode) {
    if (!name.empty() && name.back() == ':')
        return outputOpen(name + "BIN", OutputChannel, ChannelMode::Output);
    ChannelMode channelMode = writeMode == "O" ? ChannelMode::Output : ChannelMode::Append;
    return outputOpen(target, OutputChannel, channelMode);
}

// The `count` bytes from file position `from` on, block by block; the copy stops at the first
// block the destination does not take.
Text copyBytes(int32_t from, int32_t count) {
    Text failure;
    while (count > 0 && failure.empty()) {
        int32_t n = std::min(count, CopyBlock);
        Text block = documentBytes(from, n);
        from += n;
        count -= n;
        failure = outputWrite(OutputChannel, block);
    }
    return failure;
}

// The line end that follows the CR at file position crPos, when there is one: a copy ends
// with a whole line end, so that what is appended after it starts a line of its own.
bool lineFeedAfter(int32_t crPos) { return documentBytes(crPos + 1, 1) == "\n"; }

// The bytes of the text and the printer strings around them; the first failure stops it.
Text writeRange(int32_t from, int32_t count, bool toPrinter, bool whole) {
    Text failure;
    if (toPrinter)
        failure = outputWrite(OutputChannel, lineIndex.maxWidth > NarrowPrintColumns
                                                 ? printerSettings.initW
                                                 : printerSettings.initT);
    if (failure.empty()) failure = copyBytes(from, count);
    if (failure.empty() && toPrinter)
        failure =
            outputWrite(OutputChannel, whole ? printerSettings.afterF : printerSettings.afterP);
    return failure;
}

// A printer takes the document's own bytes: the printer port (a device, or a print file named
// as the port) and any other device. Everything else is a file that this system's tools read.
bool takesPrinterBytes(const Text& name) {
    return name == printerSettings.port || (!name.empty() && name.back() == ':');
}

// Where the conversion of a range to text stands: the line whose CR comes next, and whether
// the byte after a CR is still to be passed over when it is the LF.
struct TextCursor {
    int16_t line = 1;
    bool afterLineEnd = false;
};

// One block of the range, starting at file position `pos`, as text: the CR that ends a line
// is the host's line end, the LF after it dropped, and every other byte is its glyph in UTF-8, as the
// piped output writes the lines. The index tells the line ends, so the blocks may cut a
// CR LF pair anywhere.
void appendTextByte(char byte, int32_t pos, TextCursor& at, Text& out) {
    if (at.line <= lineIndex.lineCount && pos == lineIndex.entries[at.line]) {
        out += hostLineEnd;
        ++at.line;
        at.afterLineEnd = true;
        return;
    }
    appendUtf8(out, cp437Unicode[static_cast<uint8_t>(byte)]);
}

void appendAsText(const Text& block, int32_t pos, TextCursor& at, Text& out) {
    for (char byte : block) {
        const bool lineFeed = at.afterLineEnd && byte == '\n';
        at.afterLineEnd = false;
        if (!lineFeed) appendTextByte(byte, pos, at, out);
        ++pos;
    }
}

struct TextCopy {
    int64_t size = 0;  // the bytes of the text
    Text failure;
};

// The `count` bytes from file position `from` on, the first of line `first`, as text: written
// block by block, or with `write` off only measured. The first failure stops it.
TextCopy copyAsText(int32_t from, int32_t count, int16_t first, bool write) {
    TextCopy copy;
    TextCursor at{first, false};
    Text text;
    while (count > 0 && copy.failure.empty()) {
        int32_t n = std::min(count, CopyBlock);
        text.clear();
        appendAsText(documentBytes(from, n), from, at, text);
        from += n;
        count -= n;
        copy.size += static_cast<int64_t>(text.size());
        if (write) copy.failure = outputWrite(OutputChannel, text);
    }
    return copy;
}

// "Copying N bytes": N is what the destination receives.
void announceCopy(int64_t count, const Text& name) {
    int32_t shown = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
    writePrompt("Copying" + NUMTEXT(shown) + " bytes to " + name);
    terminalPresent();
}

// A copy to a file: the lines in UTF-8, each with the host's line end, counted before they are
// written.
Text writeText(int32_t from, int32_t count, int16_t first, const Text& name) {
    announceCopy(copyAsText(from, count, first, false).size, name);
    return copyAsText(from, count, first, true).failure;
}

}  // namespace

void COPYDLG(const Text& mode) {
    SETCURS(promptRow(), 1);
    Text choice = askRange(mode);
    if (choice == escText) {
        selectTextColors();
        return;
    }
    Text name;
    Text target;
    Text writeMode;
    bool go = true;
    if (mode == "COPY") {
        go = askCopyTarget(name, target, writeMode);
    } else {
        name = printerSettings.port;
        target = fileNameOf(name);
        writeMode = "A";
        go = printerPortSet();
    }
    if (go) {
        int16_t first = 0;
        int16_t last = 0;
        rangeOfChoice(choice, first, last);
        Text failure = WRITERNG(first, last, name, writeMode, target);
        if (!failure.empty()) showPromptMessage(failure);
    }
    selectTextColors();
}

// The page eject comes here from the viewer, in the text colours it goes back to.
void showPromptMessage(const Text& message) {
    SETCURS(promptRow(), 1);
    selectBarColors();
    BEEP();
    FMTOUT(promptFormat, {message}, false);
    WAITKEY(int16_t{MessageTenths});
    selectTextColors();
}

// The bytes from the first byte of line first to the line end of line last (or the last
// line): the lines with the CR LF after each. A range that holds no line of the document (the
// screen of a document without lines starts at line 0) writes no bytes.
Text WRITERNG(int16_t& first, int16_t& last, const Text& name, const Text& writeMode) {
    return WRITERNG(first, last, name, writeMode, fileNameOf(name));
}

Text WRITERNG(int16_t& first, int16_t& last, const Text& name, const Text& writeMode,
              const Text& target) {
    int16_t l = std::min(last, lineIndex.lineCount);
    bool noLines = first < 1 || l < first;
    int32_t startPos = lineIndex.entries[noLines ? 0 : first - 1] + 2;
    int32_t endPos = noLines ? startPos - 1 : lineIndex.entries[l];
    Text failure = openDestination(name, target, writeMode);
    if (!failure.empty()) return failure;
    if (!takesPrinterBytes(name))
        return outputFinish(OutputChannel, writeText(startPos, endPos - startPos + 1, first, name));
    if (!noLines && lineFeedAfter(endPos)) ++endPos;
    int32_t count = endPos - startPos + 1;
    announceCopy(count, name);
    bool whole = first == 1 && last == lineIndex.lineCount;
    return outputFinish(OutputChannel,
                        writeRange(startPos, count, name == printerSettings.port, whole));
}

}  // namespace zelo
