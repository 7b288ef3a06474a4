// A host file or standard input read block by block, for a reader that converts it as it
// comes: a named file must be a regular one (opened without waiting, so a FIFO or a device
// is refused at once), standard input may be anything; a regular file may be read again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bytes/bytes.h"

namespace zelo {

struct HostInput {
    int fd = -1;            // the descriptor (on Windows the handle, as HandleToLong keeps it)
    bool owned = false;     // opened here, closed by closeHostInput
    bool regular = false;   // a regular file: its size is known and it can be read again
    int64_t size = 0;       // a regular file's size
    int64_t start = 0;      // where in it reading began
    Text modified;          // "MM/DD/YY HH:MM": the file's modification time, or the time now
    int64_t changedAt = 0;  // a regular file's modification time, in the host's finest unit
    std::string failure;    // why it cannot be read ("No such file or directory", ...); "" if not
};

HostInput openHostInput(const std::string& path);
HostInput openStandardInput();

// Up to `room` bytes into `block`: how many came, 0 at the end, -1 on a failure (`failure`).
int64_t readHostInput(HostInput& input, char* block, size_t room);

// Whether a regular file is still as it was opened: its size and modification time the same.
bool hostInputUnchanged(const HostInput& input);

// Up to `room` bytes of a regular file from `offset` (counted from where reading began), once it
// is no longer read in order: how many came, fewer at its end or on a failure.
size_t readHostInputAt(const HostInput& input, int64_t offset, char* block, size_t room);

// A regular file from its start again; false (with `failure`) when it cannot be.
bool rewindHostInput(HostInput& input);

void closeHostInput(HostInput& input);

// Makes the memory `text` has set aside present from `from` to `to` (within its capacity) in
// one call: a text of megabytes is written into it once, and a fault for each of its pages
// costs a good part of converting it. Only a hint: without it the pages come as written.
void presentTextMemory(const Text& text, size_t from, size_t to);

}  // namespace zelo
