// The fatal error report: the one way ZELO reacts to a failing operation; and the plain end of
// a run that has done all it was asked to (the usage text).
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

// Ends the run with `code`; the exit handlers (the terminal's restore among them) run.
[[noreturn]] void endRun(int code);

#ifdef ZELO_FUZZ
// A fuzz build ends no run: each end throws this to the fuzz target, which takes its next
// input. FATALERR gives code 255, endWithError 1, both with their message; endRun its code
// and no message.
struct RunEnded {
    int code;
    std::string message;
};
#endif

}  // namespace zelo
