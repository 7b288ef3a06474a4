// What the fatal error report needs of its host, one file of each platform (fatalhost.cpp):
// the report itself, the pause before its key and the end of the process are the same on
// every host but for these few operations.
#pragma once

#include <string>

namespace zelo {

// The lines on standard error, each ended the host's way; a line end first when asked. A
// standard error nobody reads any more loses them without ending the program.
void writeErrorLines(const std::string& lines, bool lineEndFirst);

// A short pause before the report's key is awaited, so that the repeats of a held key have
// come in and can be dropped.
void pauseBeforeReportKey();

// The process ends here with CODE: no shutdown step, no buffer flushed, no exit handler.
[[noreturn]] void endProcessNow(int code);

}  // namespace zelo
