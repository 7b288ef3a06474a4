// LOADOPTS: the option words of the option slot and the command line, which fill the settings
// (shared/settings.h), and the usage text.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/settings.h"

namespace zelo {

void LOADOPTS();
void SPLITWDS(const Text& text, const Text& separator, std::vector<Text>& words);

// The usage text at the cursor: the short form when a "." marked a built-in document
// (DocumentSource.basePos -1), the long form otherwise. LOADOPTS ends the run after it.
void writeUsage();

}  // namespace zelo
