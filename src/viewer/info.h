// The information screen (F1) and WAITKEY, the wait for a key, a click or a time limit.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

void INFOSCR();
Text WAITKEY(int16_t& tenths);
Text WAITKEY(int16_t&& tenths);

}  // namespace zelo
