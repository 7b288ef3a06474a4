// The information screen (F1).
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

void INFOSCR();

}  // namespace zelo
