// tunezelo's messages and file handling: every error is one line on stderr and exit code 1,
// and every file is written to a temporary file beside it and renamed into place, so that a
// failed or interrupted run leaves nothing behind and never half a file.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bytes/cp437.h"
#include "format/layout.h"
#include "tunezelo.h"

namespace zelo::tunezelo {

namespace {

std::string reason() { return std::strerror(errno); }

// The size of the blocks a document is read and converted in.
constexpr size_t DocumentBlock = 1 << 18;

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

// The temporary file a signal that ends the run must remove. Its path is in place before the
// file exists, so the handler does nothing but unlink it.
char temporaryPath[PATH_MAX];
volatile sig_atomic_t temporaryExists = 0;

// Every signal whose default action ends the process.
constexpr int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                                 SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

extern "C" void removeTemporaryAndEnd(int number) {
    if (temporaryExists != 0) ::unlink(temporaryPath);
    // The handler was installed to run once and not blocked meanwhile: the signal now takes
    // its default action, and the exit status is the one it gives.
    ::raise(number);
}

// Holds back the ending signals while the temporary file comes or goes, so that it never
// exists unknown to the handler.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t ending;
        ::sigemptyset(&ending);
        for (int number : EndingSignals) ::sigaddset(&ending, number);
        ::sigprocmask(SIG_BLOCK, &ending, &previous_);
    }
    ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// What a write to `path` replaces: `path` itself, or the file its chain of symbolic links
// ends at, so that a link stays a link.
std::string writtenPath(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char target[PATH_MAX];
        ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length < 0) fail("cannot write " + path + ": " + std::strerror(errno));
        if (static_cast<size_t>(length) >= sizeof target)
            fail("cannot write " + path + ": " + std::strerror(ENAMETOOLONG));
        std::string next(target, static_cast<size_t>(length));
        current = next[0] == '/' ? next : directoryOf(current) + "/" + next;
    }
    fail("cannot write " + path + ": " + std::strerror(ELOOP));
}

// "a FIFO" for what is no regular file and so is never replaced, or nullptr for a regular file.
const char* specialKind(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Running out of memory ends the run as an error does. Nothing here may allocate: standard
// error is unbuffered and the message a constant.
void failOutOfMemory() {
    if (temporaryExists != 0) ::unlink(temporaryPath);
    static const char message[] = "tunezelo: out of memory; nothing was written\n";
    ssize_t ignored = ::write(2, message, sizeof message - 1);
    static_cast<void>(ignored);
    ::_exit(1);
}

bool writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// What the spool holds appended to `fd`: copied inside the kernel where the file system can,
// else read and written.
bool copySpool(const TextSpool& spool, int fd) {
    if (spool.fd < 0 || spool.bytes == 0) return true;
    off_t from = 0;
    while (from < spool.bytes) {
        ssize_t n = ::copy_file_range(spool.fd, &from, fd, nullptr,
                                      static_cast<size_t>(spool.bytes - from), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) continue;
        if (n == 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
            return false;
        break;
    }
    std::vector<char> block(DocumentBlock);
    while (from < spool.bytes) {
        ssize_t n = ::pread(spool.fd, block.data(),
                            std::min(block.size(), static_cast<size_t>(spool.bytes - from)), from);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !writeAll(fd, std::string_view(block.data(), static_cast<size_t>(n))))
            return false;
        from += n;
    }
    return true;
}

}  // namespace

void prepareSignals() {
    // A file-size limit makes the write fail (EFBIG) and so the run, with its message, instead
    // of ending the process with the temporary file left behind.
    ::signal(SIGXFSZ, SIG_IGN);
    std::set_new_handler(failOutOfMemory);
    struct sigaction action = {};
    action.sa_handler = removeTemporaryAndEnd;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigemptyset(&action.sa_mask);
    for (int number : EndingSignals) {
        struct sigaction before = {};
        // A signal ignored by whoever started tunezelo (nohup, a background job) stays ignored.
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
    }
}

// Messages quote names and words from outside: each control byte and each byte that is no
// UTF-8 reaches the terminal as \xHH, and a message stays one line.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "tunezelo: %s\n", visibleName(message).c_str());
    std::exit(1);
}

void note(const std::string& message) { pendingNotes.push_back(message); }

void warn(const std::string& message) { pendingWarnings.push_back(message); }

void reportWarnings() {
    for (const std::string& message : pendingNotes)
        std::fprintf(stderr, "tunezelo: note: %s\n", visibleName(message).c_str());
    for (const std::string& message : pendingWarnings)
        std::fprintf(stderr, "tunezelo: warning: %s\n", visibleName(message).c_str());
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
    // What is no regular file is refused before it is opened, and the open cannot wait (a FIFO
    // without a writer) should it become one meanwhile; a regular file reads the same either way.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) fail("cannot read " + role + " " + path + ": " + reason());
    if (!S_ISREG(st.st_mode)) fail("cannot read " + role + " " + path + ": not a regular file");
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail("cannot read " + role + " " + path + ": " + reason());
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        fail("cannot read " + role + " " + path + ": not a regular file");
    Bytes bytes = readAll(fd, path, role);
    ::close(fd);
    return bytes;
}

namespace {

// The text is written away once this much of it is there.
constexpr size_t SpoolAt = size_t{1} << 20;

void spoolText(Conversion& conversion, TextSpool& spool) {
    if (spool.fd < 0) return;
    if (!writeAll(spool.fd, conversion.bound.text))
        fail("cannot write " + spool.copy + ": " + reason());
    spool.bytes += static_cast<int64_t>(conversion.bound.text.size());
    conversionHandOut(conversion);
}

// The spool emptied for a conversion that starts again.
void restartSpool(TextSpool& spool) {
    if (spool.fd < 0) return;
    if (::ftruncate(spool.fd, 0) != 0 || ::lseek(spool.fd, 0, SEEK_SET) != 0)
        fail("cannot write " + spool.copy + ": " + reason());
    spool.bytes = 0;
}

// Reads `fd` to its end (or until the conversion stops taking bytes) into `conversion`; the
// blocks read are kept in `raw` too when it is given.
void convertFrom(int fd, const std::string& name, Conversion& conversion, Bytes* raw,
                 TextSpool& spool) {
    std::vector<char> block(DocumentBlock);
    while (!conversion.stopped) {
        if (conversion.bound.text.size() >= SpoolAt) spoolText(conversion, spool);
        ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot read document " + name + ": " + reason());
        if (n == 0) break;
        if (raw != nullptr) raw->append(block.data(), static_cast<size_t>(n));
        conversionFeed(conversion, block.data(), static_cast<size_t>(n));
    }
}

void startDocument(Conversion& conversion, Encoding encoding, bool keepTabs, size_t expected) {
    conversion.encoding = encoding;
    conversion.keepTabs = keepTabs;
    conversion.lineLimit = MaxLines;
    conversion.byteLimit = LargestInput;
    conversionStart(conversion, expected);
}

}  // namespace

TextSpool openTextSpool(const std::string& copy) {
    TextSpool spool;
    spool.copy = copy;
#ifdef O_TMPFILE
    spool.fd = ::open(directoryOf(writtenPath(copy)).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    return spool;
}

InputFile readDocument(const std::string& path, Encoding encoding, bool keepTabs,
                       Conversion& conversion, TextSpool& spool) {
    InputFile input;
    bool standardInput = path == "-";
    input.name = standardInput ? "standard input" : path;
    // A directory or device is refused before it is opened: opening a device can wait or act.
    struct stat st;
    if (!standardInput && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode))
        fail("cannot read document " + path +
             (S_ISDIR(st.st_mode) ? ": it is a directory" : ": not a file, pipe or FIFO"));
    // A FIFO opens once a writer has opened it, as any reader of a pipe waits for its writer.
    int fd = standardInput ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot read document " + path + ": " + reason());
    if (::fstat(fd, &st) != 0) fail("cannot read document " + input.name + ": " + reason());
    if (S_ISDIR(st.st_mode)) fail("cannot read document " + input.name + ": it is a directory");
    // A named device could be endless (/dev/zero) or wait for a terminal; only standard input
    // is taken from whatever it is.
    if (!standardInput && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode))
        fail("cannot read document " + path + ": not a file, pipe or FIFO");
    input.regular = S_ISREG(st.st_mode);
    input.modified = st.st_mtime;
    input.device = st.st_dev;
    input.inode = st.st_ino;

    // Read once and converted as it comes. Auto starts as UTF-8; at a byte that is no UTF-8 the
    // whole document is read as Windows-1252 instead: a regular file from its start again, a
    // pipe from what was kept of it.
    size_t expected = spool.fd >= 0   ? SpoolAt + DocumentBlock * 4
                      : input.regular ? static_cast<size_t>(st.st_size) + size_t{MaxLines} * 2 + 1
                                      : 0;
    bool automatic = encoding == Encoding::Auto;
    startDocument(conversion, automatic ? Encoding::Utf8 : encoding, keepTabs, expected);
    conversion.restartable = automatic;
    bool keepRaw = automatic && !input.regular;
    Bytes raw;
    convertFrom(fd, input.name, conversion, keepRaw ? &raw : nullptr, spool);
    // Only the end of the document tells of a sequence it cuts short.
    conversionFinish(conversion);
    if (conversion.notUtf8) {
        restartSpool(spool);
        int64_t invalidAt = conversion.report.invalidAt;
        conversion = Conversion{};
        startDocument(conversion, Encoding::Windows1252, keepTabs, expected);
        if (input.regular && ::lseek(fd, 0, SEEK_SET) != 0)
            fail("cannot read document " + input.name + ": " + reason());
        if (!input.regular) {
            conversionFeed(conversion, raw.data(), raw.size());
            raw = Bytes();
        }
        convertFrom(fd, input.name, conversion, nullptr, spool);
        conversionFinish(conversion);
        conversion.report.invalidAt = invalidAt;
    }
    spoolText(conversion, spool);
    if (!standardInput) ::close(fd);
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
    replaceFile(path, std::vector<std::string_view>{bytes}, mode);
}

void replaceFile(const std::string& path, const std::vector<std::string_view>& parts, unsigned mode,
                 const TextSpool* spool) {
    // A device, FIFO or socket named as the output is never replaced by a file, and a symbolic
    // link is written through: its target is what gets replaced.
    std::string target = writtenPath(path);
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && specialKind(st.st_mode) != nullptr)
        fail("cannot write " + path + ": it is " + std::string(specialKind(st.st_mode)) +
             ", not a regular file");
    std::string temporary = directoryOf(target) + "/." + baseNameOf(target) + ".tunezelo-XXXXXX";
    if (temporary.size() >= sizeof temporaryPath)
        fail("cannot write " + path + ": " + std::strerror(ENAMETOOLONG));
    int fd = -1;
    {
        EndingSignalsHeld held;
        std::memcpy(temporaryPath, temporary.c_str(), temporary.size() + 1);
        fd = ::mkstemp(temporaryPath);
        if (fd >= 0) temporaryExists = 1;
    }
    if (fd < 0) fail("cannot write " + path + ": " + reason());
    bool written = std::all_of(parts.begin(), parts.end(),
                               [fd](std::string_view part) { return writeAll(fd, part); }) &&
                   (spool == nullptr || copySpool(*spool, fd)) &&
                   ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ::fsync(fd) == 0;
    std::string why = written ? std::string() : reason();
    if (::close(fd) != 0 && written) {
        written = false;
        why = reason();
    }
    {
        EndingSignalsHeld held;
        if (written && ::rename(temporaryPath, target.c_str()) != 0) {
            written = false;
            why = reason();
        }
        if (!written) ::unlink(temporaryPath);
        temporaryExists = 0;
    }
    if (!written) fail("cannot write " + path + ": " + why);
}

}  // namespace zelo::tunezelo
