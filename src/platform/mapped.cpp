// Read-only mappings of regular files with mmap.
#include "platform/mapped.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelo {

// Maps a regular file into memory and later releases it; unmapFile passes the stored base and size
// to munmap, so neither may change in between.
bool mapFile(const std::string& path, MappedFile& file) {
    file = MappedFile{};
    // O_NONBLOCK keeps open from hanging on a FIFO with no writer before fstat can reject it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    void* base = nullptr;
    // mmap refuses a length of zero, so an empty file skips it and still succeeds, with size 0.
    if (regular && info.st_size > 0) {
        base = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        regular = base != MAP_FAILED;
    }
    ::close(fd);  // the mapping outlives the descriptor
    if (!regular) return false;
    if (base != nullptr) {
        file.base = base;
        file.bytes =
            std::string_view(static_cast<const char*>(base), static_cast<size_t>(info.st_size));
    }
    file.size = info.st_size;
    return true;
}

void unmapFile(MappedFile& file) {
    if (file.base != nullptr) ::munmap(file.base, static_cast<size_t>(file.size));
    file = MappedFile{};
}

}  // namespace zelo
