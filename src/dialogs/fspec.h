// The file-spec canonicaliser (a typed name made a complete 8.3 DOS path) and the
// last-occurrence search.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

void EXTFSPEC(const Text& spec, const Text& defaultExt, Text& result, int16_t& status);
void RINSTR(const Text& text, const Text& pattern, int32_t& position);

}  // namespace zelo
