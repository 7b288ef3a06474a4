// SELFDOC: the copy's own document, from the slots' title and date through the index behind the
// image to the viewer. It stands above the viewer, which it opens.
#include "startup/selfdoc.h"

#include "document/boundcopy.h"
#include "document/lines.h"
#include "format/slots.h"
#include "shared/settings.h"
#include "viewer/viewdoc.h"

namespace zelo {

void SELFDOC(const Text& titleSlot, const Text& dateSlot) {
    documentSource.title = slotTitle(titleSlot);
    documentSource.dateText = slotTitle(dateSlot);
    openBoundDocument();
    VIEWDOC(startupOptions.startLine);
}

}  // namespace zelo
