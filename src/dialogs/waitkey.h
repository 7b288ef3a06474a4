// WAITKEY, the wait for a key, a click or a time limit.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

Text WAITKEY(int16_t& tenths);
Text WAITKEY(int16_t&& tenths);

// WAITKEY once the waiting keys are thrown away, timed from t0 (a CLOCKSEC reading): a key,
// "X" for a click, or the empty text when the limit has passed.
Text waitKeySince(double t0, int16_t tenths);

}  // namespace zelo
