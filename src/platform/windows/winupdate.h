// An update of one regular file on Windows that lands whole or leaves the file as it was: a
// new or replaced file is written beside its place and renamed over it, an appended file goes
// back to its old length and last bytes. The Windows twin of fileupdate.h, for files.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "winhandles.h"

namespace zelo {

struct FileUpdate {
    HANDLE handle = INVALID_HANDLE_VALUE;  // where the bytes are written
    std::wstring target;                   // the file named
    std::wstring beside;                   // the file renamed over it at the end; empty: append
    bool existed = false;                  // there was a file of that name
    FileId id;                             // the existing file's identity
    int64_t oldLength = 0;                 // append: the length before, and its last bytes
    int64_t tailAt = 0;
    std::string oldTail;
};

// Each gives nullptr when all went well, else the failure's message; a failed update has
// left the file as it was and holds nothing open.
// Starts the update of the regular file (or new file) `target`, to append to it or to give it
// a new content. A read-only file is "Permission denied", anything but a regular file "Bad
// file name", a missing directory "Path not found".
const char* updateBegin(FileUpdate& update, const std::wstring& target, bool append,
                        int64_t tailSize);
// Puts what was written in place; `end` is the offset just after the last byte written.
const char* updateCommit(FileUpdate& update, int64_t end);
void updateAbandon(FileUpdate& update);

}  // namespace zelo
