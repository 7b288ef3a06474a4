// The file-spec canonicaliser (a typed name made a complete 8.3 DOS path).
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

void EXTFSPEC(const Text& spec, const Text& defaultExt, Text& result, int16_t& status);

}  // namespace zelo
