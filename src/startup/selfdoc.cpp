// SELFDOC: the copy's own document, from the slots' title and date through the index behind the
// image to the viewer; or, for the plain program, the file it is given or its standard input,
// held in memory, or passed through unchanged when there is no screen to show it on. It stands
// above the viewer, which it opens.
#include "startup/selfdoc.h"

#include <new>
#include <string>

#include "bytes/cp437.h"
#include "document/boundcopy.h"
#include "document/filedoc.h"
#include "document/lines.h"
#include "format/slots.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "shared/settings.h"
#include "startup/patch.h"
#include "viewer/viewdoc.h"

namespace zelo {

namespace {

const char* const UsageLine = "Usage: zelo [OPTION]... [FILE]   (zelo --help tells more)";
const char* const TerminalInputRefusal =
    "zelo: standard input is the terminal; name a file or pipe the text in";

// Where the plain program's document comes from: "-" is standard input, as is no name at all
// when the input is no terminal (a pipe, MANPAGER, a file given with <). With neither there is
// nothing to show. A terminal as the input of a screen would be read in raw mode, where no
// end of input can be typed: the keys are its only use then.
bool documentFromInput() {
    const Text& spec = startupOptions.fileSpec;
    if (!spec.empty() && spec != "-") return false;
    if (!inputIsTerminal()) return true;
    if (spec.empty()) endWithError(UsageLine);
    if (!terminal.plainOutput) endWithError(TerminalInputRefusal);
    return true;
}

// A name in a message on standard error shows its control bytes, never sends them.
[[noreturn]] void refuseDocument(const std::string& failure) {
    endWithError("zelo: " + visibleName(failure));
}

// Into a pipe the input goes on as it came, byte for byte, as cat passes it, and the run ends.
[[noreturn]] void passThroughAndEnd(bool fromInput) {
    const std::string name = fromInput ? "standard input" : startupOptions.fileSpec;
    PassedThrough passed =
        fromInput ? passStandardInputThrough() : passHostFileThrough(startupOptions.fileSpec);
    if (!passed.readFailure.empty())
        refuseDocument("cannot read " + name + ": " + passed.readFailure);
    if (!passed.writeFailure.empty())
        refuseDocument("cannot write standard output: " + passed.writeFailure);
    endRun(0);
}

// The document held in memory, kept from every copy as the running copy is. Memory that
// runs out while it is read is this file's refusal, not an abort. A pipe may take its time
// or never end: meanwhile Ctrl-C ends the run.
void openPlainDocument() {
    const bool fromInput = documentFromInput();
    if (terminal.plainOutput) passThroughAndEnd(fromInput);
    const std::string name = fromInput ? "standard input" : startupOptions.fileSpec;
    std::string failure;
    terminalReadingDocument(true);
    try {
        if (fromInput) {
            protectStandardInput();
            failure = openInputDocument();
        } else {
            protectHostFile(startupOptions.fileSpec);
            failure = openFileDocument(startupOptions.fileSpec);
        }
    } catch (const std::bad_alloc&) {
        failure = "not enough memory to view " + name;
    }
    terminalReadingDocument(false);
    if (!failure.empty()) refuseDocument(failure);
}

}  // namespace

void SELFDOC(const Text& titleSlot, const Text& dateSlot) {
    documentSource.title = slotTitle(titleSlot);
    documentSource.dateText = slotTitle(dateSlot);
    if (copyCarriesDocument())
        openBoundDocument();
    else if (!slotsAsBuilt(titleSlot, dateSlot))
        FATALERR("No document is bound to this copy");
    else
        openPlainDocument();
    VIEWDOC(startupOptions.startLine);
}

}  // namespace zelo
