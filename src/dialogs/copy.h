// Copy and print: the range and file-name questions, and WRITERNG, which moves the bytes of a
// line range from the document to a file or the printer port.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

constexpr int32_t CopyBlock = 6000;
constexpr int32_t OutputChannel = 2;

void COPYDLG(const Text& mode);
void WRITERNG(int16_t& first, int16_t& last, const Text& name, const Text& writeMode);

}  // namespace zelo
