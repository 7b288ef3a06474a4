// The fatal error report: the one way ZELO reacts to a failing operation.
#pragma once

#include <string>

namespace zelo {

// Restores the terminal, writes a line end, the message and a line end at the cursor (to
// standard error when standard output is no terminal), waits for a key when both ends are a
// terminal, and exits with code 255. None of the shutdown steps run.
[[noreturn]] void FATALERR(const std::string& message);

// A request the user can put right on the command line (a file to show that cannot be shown):
// the terminal restored, the message as one line on standard error, exit code 1. Nothing of
// the viewer has been drawn, so nothing waits for a key.
[[noreturn]] void endWithError(const std::string& message);

}  // namespace zelo
