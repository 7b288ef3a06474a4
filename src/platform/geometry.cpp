// The row mapping between the screen model and a terminal of any size.
#include "platform/geometry.h"

#include <algorithm>

namespace zelo {

int16_t modelRowOf(int16_t termRow, int16_t termRows, int16_t modelRows) {
    if (termRow < 1 || termRow > termRows) return 0;
    if (termRows >= modelRows) return termRow <= modelRows ? termRow : int16_t{0};
    // With 24 terminal rows and 25 model rows, terminal row 24 gives 25 and row 23 stays 23.
    return termRow == termRows ? modelRows : termRow;
}

int16_t terminalRowOf(int16_t modelRow, int16_t termRows, int16_t modelRows) {
    if (modelRow < 1 || modelRow > modelRows) return 0;
    if (termRows >= modelRows) return modelRow;
    // Must precede the comparison below, which would turn the last row into 0; of 25 rows on 24,
    // only row 24 is left out.
    if (modelRow == modelRows) return termRows;
    return modelRow < termRows ? modelRow : int16_t{0};
}

int16_t rowsShownAboveLast(int16_t termRows, int16_t modelRows) {
    // 24 and 25 rows give 23; zero terminal rows give 0, not -1.
    return static_cast<int16_t>(std::max(std::min(termRows, modelRows) - 1, 0));
}

}  // namespace zelo
