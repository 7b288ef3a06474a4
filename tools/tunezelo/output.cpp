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

// Warnings wait for the run to succeed: a failed run says one thing, its error.
std::vector<std::string> pendingWarnings;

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

void warn(const std::string& message) { pendingWarnings.push_back(message); }

void reportWarnings() {
    for (const std::string& message : pendingWarnings) std::fprintf(stderr, "tunezelo: warning: %s\n", message.c_str());
    pendingWarnings.clear();
}

Bytes readWholeFile(const std::string& path, const std::string& role) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot read " + role + " " + path + ": " + reason());
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail("cannot read " + role + " " + path + ": not a regular file");
    }
    Bytes bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::string why = reason();
            ::close(fd);
            fail("cannot read " + role + " " + path + ": " + why);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void refuseSameFile(const std::string& output, const std::string& input, const std::string& role) {
    struct stat out, in;
    if (::stat(output.c_str(), &out) != 0 || ::stat(input.c_str(), &in) != 0) return;
    if (out.st_dev == in.st_dev && out.st_ino == in.st_ino)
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
