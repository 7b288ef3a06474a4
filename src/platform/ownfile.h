// Where the running program's own file is, for a copy that reads its document from itself:
// the kernel's name of the running image when /proc is there, else the file argv[0] names,
// else the first program of that name on PATH, as the shell that started it found it.
#pragma once

#include <string>
#include <vector>

namespace zelo {

// The running image as the kernel names it; it stays readable when the copy is renamed.
extern const char* const RunningImage;

// The files argv[0] may have been started from, in the order the shell looks: argv[0] itself
// when it holds a "/", otherwise each directory of `searchPath` (an empty entry is the
// current directory). None for an empty argv[0].
std::vector<std::string> ownFileCandidates(const std::string& argv0, const std::string& searchPath);

// RunningImage when it can be read, else the first candidate of argv[0] and PATH (unset:
// the shell's own default, /bin:/usr/bin) that is a readable executable regular file, else
// RunningImage, whose failure to open the caller reports.
std::string findOwnFile(const char* argv0);

}  // namespace zelo
