// Updates of regular files that land whole or not at all. New content goes to a file of the
// target's directory that has no name yet (O_TMPFILE) and gets its name only when complete, so
// that even an end by a signal leaves nothing behind. Where the file system has no such files,
// a replacement is written under a name of its own beside the target and a new file under its
// own name, removed again on failure. A file that must be written in place has its old content
// kept in memory first, to be put back. Every open is non-blocking and is checked to be of a
// regular file before a byte is written.
#include "platform/fileupdate.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zelo {

bool unnamedFilesAllowed = true;

namespace {

// Symbolic links followed on the way to the file named, as the host does itself.
constexpr int MaxLinks = 40;
// The name written beside a target keeps this much of the target's name, within NAME_MAX.
constexpr size_t BesideStem = 200;
constexpr int BesideAttempts = 100;
// A file written in place is held in memory whole until the update ends; a larger one is
// refused rather than put at risk.
constexpr int64_t InPlaceKeepMost = int64_t{64} * 1024 * 1024;

int errorOf(int result) { return result < 0 ? errno : 0; }

bool accessRefused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Kernels and file systems without unnamed files refuse them in one of these ways.
bool unnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int closeFd(FileUpdate& update) {
    if (update.fd < 0) return 0;
    int error = errorOf(::close(update.fd));
    update.fd = -1;
    return error == EINTR ? 0 : error;
}

// The path's last name with its symbolic links followed: a link to a missing file leads to
// the file it would create, so that the link stays and the file appears where it points.
int followLinks(std::string& path) {
    for (int hop = 0; hop < MaxLinks; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) return 0;
        std::string link(PATH_MAX, '\0');
        ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        link.resize(static_cast<size_t>(n));
        path = !link.empty() && link.front() == '/' ? link : directoryOf(path) + "/" + link;
    }
    return ELOOP;
}

// O_NONBLOCK: a FIFO put in the file's place meanwhile, or a lease on the file, gives an
// error here instead of a wait. What was opened must still be the regular file looked at.
int openExisting(const std::string& path, int flags, const struct stat& looked, int& fd) {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode) || st.st_dev != looked.st_dev || st.st_ino != looked.st_ino)
        return EISDIR;
    return 0;
}

std::string selfPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The unnamed file gets its name through /proc/self/fd; without it (no /proc, or a process
// that may not look at itself) it could never be named, and is not used.
int openUnnamed(FileUpdate& update, mode_t mode) {
    if (!unnamedFilesAllowed) return EOPNOTSUPP;
    update.fd = ::open(directoryOf(update.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (update.fd < 0) return errno;
    if (::faccessat(AT_FDCWD, selfPath(update.fd).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
        closeFd(update);
        return EOPNOTSUPP;
    }
    update.unnamed = true;
    return 0;
}

std::string besideName(const std::string& target, int attempt) {
    size_t slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = target.substr(directory.size()).substr(0, BesideStem);
    return directory + "." + name + "." + std::to_string(::getpid()) + "-" +
           std::to_string(attempt) + "~";
}

int createBeside(FileUpdate& update, mode_t mode) {
    for (int attempt = 0; attempt < BesideAttempts; ++attempt) {
        std::string name = besideName(update.target, attempt);
        update.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (update.fd >= 0) {
            update.madeName = name;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Gives the unnamed file a name; the name must be free.
int linkUnnamed(FileUpdate& update, const std::string& name) {
    return errorOf(
        ::linkat(AT_FDCWD, selfPath(update.fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW));
}

int linkBeside(FileUpdate& update) {
    for (int attempt = 0; attempt < BesideAttempts; ++attempt) {
        std::string name = besideName(update.target, attempt);
        int error = linkUnnamed(update, name);
        if (error == 0) {
            update.madeName = name;
            update.unnamed = false;
        }
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

void dropMade(FileUpdate& update) {
    closeFd(update);
    if (!update.madeName.empty()) ::unlink(update.madeName.c_str());
    update.madeName.clear();
    update.unnamed = false;
}

// The replacement belongs to whom the old file belonged and has its permissions.
bool keepOwnerAndMode(int fd, const struct stat& old) {
    struct stat made;
    if (::fstat(fd, &made) != 0) return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// ---- beginning

// Without unnamed files the new file is made under its own name at once, and removed again
// when it is not written to its end.
int beginCreate(FileUpdate& update) {
    int error = openUnnamed(update, 0666);
    if (error != 0 && unnamedUnsupported(error)) {
        update.fd =
            ::open(update.target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        error = update.fd < 0 ? errno : 0;
        if (error == 0) update.madeName = update.target;
    }
    if (error == 0) update.way = UpdateWay::Create;
    return error;
}

// The whole of what `fd` holds, up to `most` bytes; ENOMEM when it holds more.
int readWhole(int fd, int64_t most, std::string& bytes) {
    bytes.clear();
    char block[65536];
    for (;;) {
        ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (static_cast<int64_t>(bytes.size()) + n > most) return ENOMEM;
        bytes.append(block, static_cast<size_t>(n));
    }
}

// The new content is written over the old one, which is read whole first and cut only at the
// end: a failure writes the old bytes back over the ones written and cuts the file to its old
// length, in room the file already had. A file that cannot be read, or that is too large to
// hold, is refused before anything of it changes.
int beginInPlace(FileUpdate& update, const struct stat& looked) {
    if (looked.st_size > InPlaceKeepMost) return ENOMEM;
    int error = openExisting(update.target, O_RDWR, looked, update.fd);
    if (error == 0) error = readWhole(update.fd, InPlaceKeepMost, update.oldContent);
    if (error != 0) return error;
    update.oldLength = static_cast<int64_t>(update.oldContent.size());
    update.way = UpdateWay::InPlace;
    return 0;
}

// A file that may not be written is not replaced either, though its directory would take the
// rename. A rename would part a file from its other links and may not keep its owner; a
// directory that takes no new file leaves only the file itself to write.
int beginReplace(FileUpdate& update, const struct stat& looked) {
    if (::faccessat(AT_FDCWD, update.target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (looked.st_nlink == 1) {
        int error = openUnnamed(update, 0600);
        if (error != 0 && unnamedUnsupported(error)) error = createBeside(update, 0600);
        if (error == 0 && keepOwnerAndMode(update.fd, looked)) {
            update.way = UpdateWay::Replace;
            return 0;
        }
        dropMade(update);
        if (error != 0 && !accessRefused(error)) return error;
    }
    return beginInPlace(update, looked);
}

// A file that may be written but not read is appended to at its end, and nothing of it is
// overwritten that would have to be put back.
int beginAppend(FileUpdate& update, const struct stat& looked) {
    bool readable = true;
    int error = openExisting(update.target, O_RDWR, looked, update.fd);
    if (accessRefused(error)) {
        readable = false;
        error = openExisting(update.target, O_WRONLY, looked, update.fd);
    }
    if (error != 0) return error;
    update.oldLength = looked.st_size;
    update.tailAt = update.oldLength;
    if (readable) {
        int64_t tail = std::min<int64_t>(update.oldLength, UpdateTailSize);
        update.oldTail.resize(static_cast<size_t>(tail));
        ssize_t n = ::pread(update.fd, update.oldTail.data(), update.oldTail.size(),
                            update.oldLength - tail);
        if (n < 0) return errno;
        update.oldTail.resize(static_cast<size_t>(n));
        update.tailAt = update.oldLength - tail;
    }
    update.way = UpdateWay::Append;
    return 0;
}

// ---- committing

int commitCreate(FileUpdate& update) {
    if (update.unnamed) {
        if (int error = linkUnnamed(update, update.target)) return error;
        update.unnamed = false;
        update.madeName = update.target;  // from here on, putting back removes it
    }
    return closeFd(update);
}

int commitReplace(FileUpdate& update) {
    if (update.unnamed) {
        if (int error = linkBeside(update)) return error;
    }
    if (int error = closeFd(update)) return error;
    if (::rename(update.madeName.c_str(), update.target.c_str()) != 0) return errno;
    update.madeName.clear();
    return 0;
}

// Appended to or written over, the file keeps none of its old bytes past the last one written.
int commitCut(FileUpdate& update, int64_t end) {
    if (end < update.oldLength && ::ftruncate(update.fd, end) != 0) return errno;
    return closeFd(update);
}

// The largest file this process may write; nothing at or past it can have been written.
int64_t fileSizeLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT64_MAX;
    return static_cast<int64_t>(std::min<rlim_t>(limit.rlim_cur, INT64_MAX));
}

// Cut first, so that the file is never made longer (past a size limit, that would end the
// process); the bytes put back lie within its old length.
void putBackInPlace(FileUpdate& update) {
    struct stat st;
    if (update.fd < 0 || ::fstat(update.fd, &st) != 0) return;
    if (st.st_size > update.oldLength && ::ftruncate(update.fd, update.oldLength) != 0) return;
    int64_t end = std::min({update.oldLength, static_cast<int64_t>(st.st_size), fileSizeLimit()});
    int64_t at = 0;
    while (at < end) {
        ssize_t n =
            ::pwrite(update.fd, update.oldContent.data() + at, static_cast<size_t>(end - at), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += n;
    }
}

}  // namespace

std::string directoryOf(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int updateBegin(FileUpdate& update, const std::string& path, bool append) {
    update = FileUpdate{};
    update.target = path;
    int error = followLinks(update.target);
    struct stat looked;
    if (error == 0 && ::stat(update.target.c_str(), &looked) != 0) {
        error = errno;
        if (error == ENOENT) error = beginCreate(update);
    } else if (error == 0 && !S_ISREG(looked.st_mode)) {
        error = EISDIR;
    } else if (error == 0) {
        update.device = looked.st_dev;
        update.inode = looked.st_ino;
        error = append ? beginAppend(update, looked) : beginReplace(update, looked);
    }
    if (error != 0) updateAbandon(update);
    return error;
}

int updateCommit(FileUpdate& update, int64_t end) {
    int error = 0;
    switch (update.way) {
    case UpdateWay::Create: error = commitCreate(update); break;
    case UpdateWay::Replace: error = commitReplace(update); break;
    case UpdateWay::Append:
    case UpdateWay::InPlace: error = commitCut(update, end); break;
    case UpdateWay::None: error = closeFd(update); break;
    }
    if (error != 0) {
        updateAbandon(update);
        return error;
    }
    update = FileUpdate{};
    return 0;
}

// An appended file is cut back first, so the old bytes go back into room it already had.
void updateAbandon(FileUpdate& update) {
    switch (update.way) {
    case UpdateWay::Append:
        if (update.fd >= 0 && ::ftruncate(update.fd, update.oldLength) == 0 &&
            !update.oldTail.empty()) {
            ssize_t n =
                ::pwrite(update.fd, update.oldTail.data(), update.oldTail.size(), update.tailAt);
            (void)n;
        }
        closeFd(update);
        break;
    case UpdateWay::Create:
    case UpdateWay::Replace: dropMade(update); break;
    case UpdateWay::InPlace:
        putBackInPlace(update);
        closeFd(update);
        break;
    case UpdateWay::None: closeFd(update); break;
    }
    update = FileUpdate{};
}

}  // namespace zelo
