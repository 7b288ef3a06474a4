// A regular file mapped read-only as one span of bytes, for the readers of the layout behind a
// program's image, which look at a few headers and tables anywhere in a large file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelo {

struct MappedFile {
    std::string_view bytes;  // the whole file; empty for an empty file
    void* base = nullptr;    // the mapping, nullptr when the file is empty or not mapped
    int64_t size = 0;
};

// Maps the regular file at `path` (the running copy's file, as ownfile.h finds it); false when it
// cannot be opened or is no regular file. A running program's file cannot be cut or written
// while it runs, so the span stays readable until unmapFile.
bool mapFile(const std::string& path, MappedFile& file);
void unmapFile(MappedFile& file);

}  // namespace zelo
