// tunezelo's messages and file handling: every error is one line on stderr and exit code 1,
// and every file is written to a temporary file beside it and renamed into place, so that a
// failed run leaves nothing behind and never half a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tunezelo.h"

namespace zelo::tunezelo {

namespace {

std::string reason() { return std::strerror(errno); }

// Notes and warnings wait for the run to succeed: a failed run says one thing, its error.
std::vector<std::string> pendingNotes;
std::vector<std::string> pendingWarnings;

// Beyond this a document cannot fit the 32-bit positions of a copy; reading stops there, so a
// stream without end cannot fill the memory.
constexpr size_t LargestInput = 0x7FFFFFFF;

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "tunezelo: %s\n", message.c_str());
    std::exit(1);
}

void note(const std::string& message) { pendingNotes.push_back(message); }

void warn(const std::string& message) { pendingWarnings.push_back(message); }

void reportWarnings() {
    for (const std::string& message : pendingNotes) std::fprintf(stderr, "tunezelo: note: %s\n", message.c_str());
    for (const std::string& message : pendingWarnings) std::fprintf(stderr, "tunezelo: warning: %s\n", message.c_str());
    pendingNotes.clear();
    pendingWarnings.clear();
}

namespace {

// Everything `fd` holds up to its end; `name` and `role` name it in a failure.
Bytes readAll(int fd, const std::string& name, const std::string& role) {
    Bytes bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot read " + role + " " + name + ": " + reason());
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > LargestInput) fail(role + " " + name + " is too large to bind");
    }
    return bytes;
}

}  // namespace

Bytes readWholeFile(const std::string& path, const std::string& role) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot read " + role + " " + path + ": " + reason());
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) fail("cannot read " + role + " " + path + ": not a regular file");
    Bytes bytes = readAll(fd, path, role);
    ::close(fd);
    return bytes;
}

InputFile readDocument(const std::string& path) {
    InputFile input;
    bool standardInput = path == "-";
    input.name = standardInput ? "standard input" : path;
    // A FIFO opens once a writer has opened it, as any reader of a pipe waits for its writer.
    int fd = standardInput ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot read document " + path + ": " + reason());
    struct stat st;
    if (::fstat(fd, &st) != 0) fail("cannot read document " + input.name + ": " + reason());
    if (S_ISDIR(st.st_mode)) fail("cannot read document " + input.name + ": it is a directory");
    // A named device could be endless (/dev/zero) or wait for a terminal; only standard input
    // is taken from whatever it is.
    if (!standardInput && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode))
        fail("cannot read document " + path + ": not a file, pipe or FIFO");
    input.bytes = readAll(fd, input.name, "document");
    if (!standardInput) ::close(fd);
    input.regular = S_ISREG(st.st_mode);
    input.modified = st.st_mtime;
    input.device = st.st_dev;
    input.inode = st.st_ino;
    return input;
}

namespace {

bool sameFile(const std::string& output, dev_t device, ino_t inode) {
    struct stat out;
    return ::stat(output.c_str(), &out) == 0 && out.st_dev == device && out.st_ino == inode;
}

}  // namespace

void refuseSameFile(const std::string& output, const std::string& input, const std::string& role) {
    struct stat in;
    if (::stat(input.c_str(), &in) == 0 && sameFile(output, in.st_dev, in.st_ino))
        fail(output + " is the " + role + "; writing it would destroy the " + role);
}

void refuseSameFile(const std::string& output, const InputFile& input, const std::string& role) {
    if (input.regular && sameFile(output, input.device, input.inode))
        fail(output + " is the " + role + "; writing it would destroy the " + role);
}

void replaceFile(const std::string& path, const Bytes& bytes, unsigned mode) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fail("cannot write " + path + ": it is a directory");
    std::string temporary = directoryOf(path) + "/." + baseNameOf(path) + ".tunezelo-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) fail("cannot write " + path + ": " + reason());
    bool written = writeAll(fd, bytes) && ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ::fsync(fd) == 0;
    std::string why = written ? std::string() : reason();
    if (::close(fd) != 0 && written) {
        written = false;
        why = reason();
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        why = reason();
    }
    if (written) return;
    ::unlink(temporary.c_str());
    fail("cannot write " + path + ": " + why);
}

}  // namespace zelo::tunezelo
