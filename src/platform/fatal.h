// The fatal error report: the one way ZELO reacts to a failing operation.
#pragma once

#include <string>

namespace zelo {

// Restores the terminal, writes a line end, the message and a line end at the cursor (to
// standard error when standard output is no terminal), waits for a key when both ends are a
// terminal, and exits with code 255. None of the shutdown steps run.
[[noreturn]] void FATALERR(const std::string& message);

}  // namespace zelo
