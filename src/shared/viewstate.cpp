// The viewer's record, defined once for the layers that read it.
#include "shared/viewstate.h"

#include <algorithm>

#include "platform/console.h"

namespace zelo {

ViewState viewState;

int16_t promptRow() { return static_cast<int16_t>(viewState.textRows + 5); }

// Row 1 holds the help line or the ruler; the document rows follow it.
int16_t documentRowsShown() {
    const int32_t belowRowOne = rowsShownAboveLast() - 1;
    return static_cast<int16_t>(std::clamp<int32_t>(belowRowOne, 0, viewState.textRows + 3));
}

int16_t lastLineShown() {
    const int32_t rows = std::max<int32_t>(documentRowsShown(), 1);
    return static_cast<int16_t>(viewState.topLine + rows - 1);
}

}  // namespace zelo
