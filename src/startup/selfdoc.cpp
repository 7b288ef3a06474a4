// SELFDOC: the copy's own document, from the slots' title and date through the index behind the
// image to the viewer; or, for the plain program given a file name, that file held in memory.
// It stands above the viewer, which it opens.
#include "startup/selfdoc.h"

#include "document/boundcopy.h"
#include "document/filedoc.h"
#include "document/lines.h"
#include "format/slots.h"
#include "platform/fatal.h"
#include "shared/settings.h"
#include "viewer/viewdoc.h"

namespace zelo {

namespace {

// A bound copy shows its own document whatever it is given; the plain program shows the file
// it was given, when it was given one.
bool showsNamedFile() { return !startupOptions.fileSpec.empty() && !copyCarriesDocument(); }

}  // namespace

void SELFDOC(const Text& titleSlot, const Text& dateSlot) {
    documentSource.title = slotTitle(titleSlot);
    documentSource.dateText = slotTitle(dateSlot);
    if (showsNamedFile()) {
        std::string failure = openFileDocument(startupOptions.fileSpec);
        if (!failure.empty()) endWithError("zelo: " + failure);
    } else {
        openBoundDocument();
    }
    VIEWDOC(startupOptions.startLine);
}

}  // namespace zelo
