// An update of one regular file that lands whole or leaves the file as it was: a new file
// appears only once it is written to its end, a replaced file is written beside and renamed
// over, an appended file or one written in place goes back to its old length and bytes.
// Nothing but a regular file or a new one is written, and no step of it can block.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace zelo {

// An appended file's last bytes (at most this many) are kept, so that writing may start among
// them (at an end-of-file mark) and they can still be put back.
constexpr int64_t UpdateTailSize = 128;

// Whether new content may go to a file without a name yet; tests turn it off to take the way
// of the file systems that have no such files.
extern bool unnamedFilesAllowed;

enum class UpdateWay { None, Create, Replace, Append, InPlace };

struct FileUpdate {
    UpdateWay way = UpdateWay::None;
    int fd = -1;           // where the bytes are written
    bool unnamed = false;  // fd is a file of the target's directory without a name yet
    std::string target;    // the file named, its symbolic links followed
    std::string madeName;  // a named file this update made, removed when it is put back:
                           // the new file itself, or the one beside the target that is
                           // renamed over it at the end
    dev_t device = 0;      // the existing target, so that no other channel reads it
    ino_t inode = 0;
    int64_t oldLength = 0;  // append and in place: the length before
    int64_t tailAt = 0;     // append: the last bytes of the file, from tailAt on
    std::string oldTail;
    std::string oldContent;  // in place: the whole of the file before
};

// Starts the update of the file at `path`, to append to it or to give it a new content. 0, or
// the host's error: ENOENT for a missing directory, EACCES where nothing may be written, and
// EISDIR for anything that is not a regular file (a directory, a FIFO, a socket, a device).
// An existing file that a rename would change (several links, an owner that cannot be kept) or
// whose directory takes no new file is written in place, its old content held in memory to be
// put back: such a file that cannot be read (EACCES) or is too large to hold (ENOMEM) is refused
// untouched.
int updateBegin(FileUpdate& update, const std::string& path, bool append);
// Puts what was written in place; `end` is the offset just after the last byte written.
// 0, or the host's error, and then the file is as it was.
int updateCommit(FileUpdate& update, int64_t end);
// Leaves the file as it was found and closes the update.
void updateAbandon(FileUpdate& update);

// The directory that holds the entry `path` names.
std::string directoryOf(std::string path);

}  // namespace zelo
