// The viewer screen: help line or ruler, document rows with mark and found colours, status line.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

void DRAWSCR(int16_t& top);

// rulerPattern as start-up builds it, and rulerLine for a left column.
Text buildRulerPattern();
void buildRulerLine(int16_t leftColumn);

}  // namespace zelo
