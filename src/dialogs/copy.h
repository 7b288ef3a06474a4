// Copy and print: the range and file-name questions, and WRITERNG, which moves the bytes of a
// line range from the document to a file or the printer port.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

constexpr int32_t CopyBlock = 6000;
constexpr int32_t OutputChannel = 2;

void COPYDLG(const Text& mode);
// The failure's message, empty when every byte arrived; a destination that failed is left as
// it was found.
Text WRITERNG(int16_t& first, int16_t& last, const Text& name, const Text& writeMode);
// The same, writing to target: a copy's name as the user typed it, the one entry it may write,
// while name, its completed DOS form, is what the message shows and the printer port is
// compared with.
Text WRITERNG(int16_t& first, int16_t& last, const Text& name, const Text& writeMode,
              const Text& target);
// A refusal or a failure of a copy or a print on the prompt row in the bar colours, with the
// bell, for five seconds or until a key or a click; then the text colours again.
void showPromptMessage(const Text& message);

}  // namespace zelo
