// Host files and standard input read block by block: the descriptors, the checks a named file
// passes before it is read, and the errno of a failure as its message.
#include "platform/hostinput.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/hostdate.h"

namespace zelo {

Text dateText(time_t when) {
    struct tm local {};
    char text[32];
    if (::localtime_r(&when, &local) == nullptr ||
        std::strftime(text, sizeof text, "%m/%d/%y %H:%M", &local) == 0)
        return "";
    return text;
}

namespace {

int64_t changedAt(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void describe(HostInput& input, const struct stat& st) {
    input.regular = S_ISREG(st.st_mode);
    input.size = input.regular ? static_cast<int64_t>(st.st_size) : 0;
    // Standard input may be a file some of which was read before this program started.
    off_t at = input.regular ? ::lseek(input.fd, 0, SEEK_CUR) : 0;
    input.start = at > 0 ? static_cast<int64_t>(at) : 0;
    input.modified = dateText(input.regular ? st.st_mtime : ::time(nullptr));
    input.changedAt = changedAt(st);
}

}  // namespace

HostInput openHostInput(const std::string& path) {
    HostInput input;
    // Non-blocking, so that a FIFO without a writer or a device that waits for a line is
    // refused at once rather than waited for; a regular file reads as ever.
    do input.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (input.fd < 0 && errno == EINTR);
    if (input.fd < 0) {
        input.failure = std::strerror(errno);
        return input;
    }
    input.owned = true;
    struct stat st;
    if (::fstat(input.fd, &st) != 0)
        input.failure = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        input.failure = "it is a directory";
    else if (!S_ISREG(st.st_mode))
        input.failure = "it is not a regular file";
    else
        describe(input, st);
    if (!input.failure.empty()) closeHostInput(input);
    return input;
}

HostInput openStandardInput() {
    HostInput input;
    input.fd = STDIN_FILENO;
    struct stat st;
    if (::fstat(input.fd, &st) != 0) {
        input.failure = std::strerror(errno);
        return input;
    }
    describe(input, st);
    return input;
}

int64_t readHostInput(HostInput& input, char* block, size_t room) {
    for (;;) {
        ssize_t n = ::read(input.fd, block, room);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        input.failure = std::strerror(errno);
        return -1;
    }
}

bool hostInputUnchanged(const HostInput& input) {
    struct stat st;
    return input.regular && ::fstat(input.fd, &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<int64_t>(st.st_size) == input.size && changedAt(st) == input.changedAt;
}

size_t readHostInputAt(const HostInput& input, int64_t offset, char* block, size_t room) {
    size_t done = 0;
    while (done < room) {
        ssize_t n = ::pread(input.fd, block + done, room - done,
                            static_cast<off_t>(input.start + offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool rewindHostInput(HostInput& input) {
    if (input.regular &&
        ::lseek(input.fd, static_cast<off_t>(input.start), SEEK_SET) == input.start)
        return true;
    input.failure = std::strerror(input.regular ? errno : ESPIPE);
    return false;
}

void closeHostInput(HostInput& input) {
    if (input.owned && input.fd >= 0) ::close(input.fd);
    input.fd = -1;
    input.owned = false;
}

void presentTextMemory(const Text& text, size_t from, size_t to) {
#ifdef MADV_POPULATE_WRITE
    constexpr size_t Page = 4096;
    // Whole pages only: the advice is given from the first page boundary on.
    size_t misalign = reinterpret_cast<uintptr_t>(text.data()) % Page;
    size_t first = (from + misalign + Page - 1) / Page * Page - misalign;
    size_t last = (std::min(to, text.capacity()) + misalign) / Page * Page;
    last = last > misalign ? last - misalign : 0;
    if (last > first)
        ::madvise(const_cast<char*>(text.data()) + first, last - first, MADV_POPULATE_WRITE);
#else
    (void)text, (void)from, (void)to;
#endif
}

}  // namespace zelo
