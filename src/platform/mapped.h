// A regular file mapped read-only as one span of bytes, for the readers of the layout behind a
// program's image, which look at a few headers and tables anywhere in a large file; and the
// name of the running program's own file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace zelo {

struct MappedFile {
    std::string_view bytes;  // the whole file; empty for an empty file
    void* base = nullptr;    // the mapping, nullptr when the file is empty or not mapped
    int64_t size = 0;
};

// Maps the regular file at `path` (a host path, as runningProgramFile gives it); false when it
// cannot be opened or is no regular file. A running program's file cannot be cut or written
// while it runs, so the span stays readable until unmapFile.
bool mapFile(const std::string& path, MappedFile& file);
void unmapFile(MappedFile& file);

// The running program's own file, as both mapFile and FOPEN take it.
Text runningProgramFile();

}  // namespace zelo
