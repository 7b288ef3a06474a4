// Where the screen model meets the terminal and the mouse: the rows of a model shown on a
// terminal of any size, and the driver's plane of 8 pixels per cell. The presenter, the key
// decoder's mouse reports and the mouse services all map through these.
#pragma once

#include <cstdint>

namespace zelo {

// The mouse driver's plane: every cell is 8 x 8 pixels, and a pointer put on a cell stands
// this far into it.
constexpr int16_t PixelsPerCell = 8;
constexpr int16_t InsideCell = 3;

// The model sits at the terminal's top-left; a terminal with fewer rows shows the model's last
// row on its own last row and leaves out the rows just above it.
int16_t modelRowOf(int16_t termRow, int16_t termRows, int16_t modelRows);      // 0: none
int16_t terminalRowOf(int16_t modelRow, int16_t termRows, int16_t modelRows);  // 0: left out

// How many of the model's rows, from row 1 down, the terminal shows above the model's last row.
int16_t rowsShownAboveLast(int16_t termRows, int16_t modelRows);

}  // namespace zelo
