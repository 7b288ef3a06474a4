// File channels over host file descriptors: what only Linux does of the channel contract
// (channels.cpp). The work below reports each failure as its message (the host's errno is
// mapped by a table). Apart from the channels, a whole host file is read by its host name for
// the plain program to show.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/channels.h"
#include "platform/devices.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/fileupdate.h"
#include "platform/hostdate.h"

namespace zelo {

struct HostChannel {
    int fd = -1;
    PrinterPipe printer;
    FileUpdate update;  // an output's file that lands whole or not at all
    dev_t device = 0;
    ino_t inode = 0;
};

Channel::Channel() = default;
Channel::~Channel() = default;
Channel::Channel(Channel&&) noexcept = default;
Channel& Channel::operator=(Channel&&) noexcept = default;

namespace {

// Append mode looks for the end-of-file mark among this many bytes at the file's end.
constexpr int64_t AppendTailSize = UpdateTailSize;

using Failure = ChannelFailure;

struct ErrorMessage {
    int error;
    const char* message;
};
// What each refusal of the host means to a DOS program. A missing name is a missing path
// here; opening for input tells a missing file from a missing directory itself.
// clang-format off
const ErrorMessage hostErrorMessages[] = {
    {ENOENT, "Path not found"},       {ENOTDIR, "Path not found"},
    {EACCES, "Permission denied"},    {EPERM, "Permission denied"},
    {EROFS, "Permission denied"},     {ETXTBSY, "Permission denied"},
    {ENOSPC, "Disk full"},            {EDQUOT, "Disk full"},
    {EFBIG, "Disk full"},             {EMFILE, "Too many files"},
    {ENFILE, "Too many files"},       {ENAMETOOLONG, "Bad file name"},
    {EINVAL, "Bad file name"},        {EISDIR, "Bad file name"},
    {ELOOP, "Bad file name"},         {EILSEQ, "Bad file name"},
    {EIO, "Device I/O error"},        {EPIPE, "Device I/O error"},
    {ENXIO, "Device unavailable"},    {ENODEV, "Device unavailable"},
    {ENOMEM, "Out of memory"},        {EBADF, "Bad file mode"},
    {EAGAIN, "Permission denied"},   // a lease held on the file: it is locked
};
// clang-format on

Failure messageOf(int error) {
    if (error == 0) return nullptr;
    for (const ErrorMessage& known : hostErrorMessages)
        if (known.error == error) return known.message;
    return "Device I/O error";
}

[[noreturn]] void hostFailure(int error) { FATALERR(messageOf(error)); }

// A channel newly opened: nothing of the one before it is kept.
HostChannel& freshChannel(Channel& channel, ChannelMode mode, ChannelKind kind) {
    channelOpened(channel, mode, kind);
    channel.host = std::make_unique<HostChannel>();
    return *channel.host;
}

// ---- writing

// The host's error, or 0. A file that reaches the size limit fails with EFBIG.
int fileWrite(const Channel& channel, const char* bytes, size_t count) {
    WriteSignalsIgnored quiet;
    int64_t offset = channel.position - 1;
    while (count > 0) {
        ssize_t n = ::pwrite(channel.host->fd, bytes, count, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        bytes += n;
        count -= static_cast<size_t>(n);
        offset += n;
    }
    return 0;
}

// ---- opening

// The ways to open a file in each mode, tried in turn while the host refuses access.
struct OpenWays {
    ChannelMode mode;
    int flags[3];
};

// clang-format off
const OpenWays openWays[] = {
    {ChannelMode::Input, {O_RDONLY, -1, -1}},
    {ChannelMode::Output, {O_WRONLY | O_CREAT, -1, -1}},
    {ChannelMode::Append, {O_RDWR | O_CREAT, O_WRONLY | O_CREAT, -1}},
    {ChannelMode::Binary, {O_RDWR | O_CREAT, O_WRONLY | O_CREAT, O_RDONLY}},
    {ChannelMode::BinaryShared, {O_RDONLY | O_CREAT, -1, -1}},
    {ChannelMode::BinaryReadOnly, {O_RDONLY, -1, -1}},
};
// clang-format on

bool accessRefused(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void openFailure(const std::string& path, ChannelMode mode, int error) {
    bool mustExist = mode == ChannelMode::Input || mode == ChannelMode::BinaryReadOnly;
    if (error == ENOENT && mustExist && isDirectory(directoryOf(path))) FATALERR("File not found");
    hostFailure(error);
}

const OpenWays& waysOf(ChannelMode mode) {
    for (const OpenWays& ways : openWays)
        if (ways.mode == mode) return ways;
    FATALERR("Bad file mode");
}

// Once open, the channel reads and writes as ever: a stream waits for its bytes.
int waitingAgain(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    return 0;
}

// When every way fails, the first failure is the reason: the weaker ways are tried only
// because it was a refusal, and the last one may fail merely for not creating the file (a new
// file in a directory that may not be written). No open waits: a FIFO without a writer opens
// for reading at once, one without a reader is "Device unavailable", and a file under a lease
// is refused as locked.
int hostOpen(const std::string& path, ChannelMode mode, int& flagsUsed) {
    int firstError = 0;
    for (int flags : waysOf(mode).flags) {
        if (flags < 0) break;
        int fd;
        do fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            flagsUsed = flags;
            return fd;
        }
        int error = errno;
        if (firstError == 0) firstError = error;
        if (!accessRefused(error)) break;
    }
    openFailure(path, mode, firstError);
}

struct FileIdentity {
    dev_t device;
    ino_t inode;
};

// The document held in memory: no channel is open on it, yet it is being read.
std::vector<FileIdentity> protectedFiles;

// A file may be open on several channels for reading, but is written through one channel only,
// and is never emptied while another channel reads it, or while it is the document in memory.
bool openElsewhere(dev_t device, ino_t inode) {
    for (const Channel& channel : channels)
        if (channel.open && channel.host && channel.host->fd >= 0 &&
            channel.host->device == device && channel.host->inode == inode)
            return true;
    for (const FileIdentity& file : protectedFiles)
        if (file.device == device && file.inode == inode) return true;
    return false;
}

void cutFile(Channel& channel, int64_t length) {
    if (!channel.regular) return;
    if (::ftruncate(channel.host->fd, length) != 0) hostFailure(errno);
}

int64_t appendStart(Channel& channel, bool readable) {
    int64_t size = hostSize(channel);
    if (!readable || !channel.regular) return size;
    int64_t tail = std::min(size, AppendTailSize);
    std::string bytes(static_cast<size_t>(tail), '\0');
    bytes.resize(hostRead(channel, bytes.data(), bytes.size(), size - tail));
    return markOrEnd(bytes, size - tail, size);
}

void startFile(Channel& channel, ChannelMode mode, int flags) {
    if (mode == ChannelMode::Output) cutFile(channel, 0);
    if (mode == ChannelMode::Append) {
        int64_t start = appendStart(channel, (flags & O_ACCMODE) == O_RDWR);
        if (start < hostSize(channel)) cutFile(channel, start);
        channel.position = start + 1;
    }
}

}  // namespace

// ---- the host's part of the channels (channels.h)

size_t hostRead(const Channel& channel, char* into, size_t count, int64_t offset) {
    ssize_t n;
    do
        n = channel.kind == ChannelKind::Stream ? ::read(channel.host->fd, into, count)
                                                : ::pread(channel.host->fd, into, count, offset);
    while (n < 0 && errno == EINTR);
    if (n < 0) hostFailure(errno);
    return static_cast<size_t>(n);
}

int64_t hostSize(const Channel& channel) {
    if (channel.kind == ChannelKind::Printer || channel.kind == ChannelKind::Null) return 0;
    struct stat st;
    if (::fstat(channel.host->fd, &st) != 0) hostFailure(errno);
    return st.st_size;
}

// A stream has no positions: its bytes go out in order, and its reader may go away.
ChannelFailure hostWrite(Channel& channel, const std::string& bytes) {
    if (channel.kind == ChannelKind::Printer)
        return printerWrite(channel.host->printer, bytes.data(), bytes.size());
    if (channel.kind == ChannelKind::Stream)
        return messageOf(streamWrite(channel.host->fd, bytes.data(), bytes.size()));
    if (channel.kind == ChannelKind::File)
        return messageOf(fileWrite(channel, bytes.data(), bytes.size()));
    return nullptr;
}

bool isDeviceName(const Text& name) { return deviceKindOf(name) != DeviceKind::NotDevice; }

ChannelFailure openHostDevice(Channel& channel, const Text& name, ChannelMode mode) {
    const DeviceKind device = deviceKindOf(name);
    if (device == DeviceKind::Unknown) return "Device unavailable";
    if (device == DeviceKind::Printer && !isWriting(mode)) return "Bad file mode";
    PrinterPipe printer;
    if (device == DeviceKind::Printer) {
        if (Failure failure = printerOpen(printer)) return failure;
    }
    HostChannel& host = freshChannel(
        channel, mode, device == DeviceKind::Printer ? ChannelKind::Printer : ChannelKind::Null);
    host.printer = printer;
    return nullptr;
}

void openHostFile(Channel& channel, const Text& name, ChannelMode mode) {
    if (name.empty()) FATALERR("Bad file name");
    std::string path = hostPath(name);
    int flags = 0;
    int fd = hostOpen(path, mode, flags);
    struct stat st;
    int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : waitingAgain(fd);
    if (error != 0) {
        ::close(fd);
        hostFailure(error);
    }
    if (isWriting(mode) && openElsewhere(st.st_dev, st.st_ino)) {
        ::close(fd);
        FATALERR("File already open");
    }
    bool seekable = S_ISREG(st.st_mode) || ::lseek(fd, 0, SEEK_CUR) >= 0;
    HostChannel& host =
        freshChannel(channel, mode, seekable ? ChannelKind::File : ChannelKind::Stream);
    host.fd = fd;
    channel.regular = S_ISREG(st.st_mode);
    host.device = st.st_dev;
    host.inode = st.st_ino;
    startFile(channel, mode, flags);
}

// An output's file is only ever a regular file or a new one, written so that a failure leaves
// it as it was; no step can wait on a FIFO's reader.
ChannelFailure openHostOutputFile(Channel& channel, const Text& name, ChannelMode mode) {
    FileUpdate update;
    if (int error = updateBegin(update, hostPath(name), mode == ChannelMode::Append))
        return messageOf(error);
    bool existed = update.way != UpdateWay::Create;
    if (existed && openElsewhere(update.device, update.inode)) {
        updateAbandon(update);
        return "File already open";
    }
    HostChannel& host = freshChannel(channel, mode, ChannelKind::File);
    host.fd = update.fd;
    channel.regular = true;
    host.device = update.device;
    host.inode = update.inode;
    if (update.way == UpdateWay::Append)
        channel.position = markOrEnd(update.oldTail, update.tailAt, update.oldLength) + 1;
    host.update = std::move(update);
    return nullptr;
}

// Closing an output's file puts what was written in place.
ChannelFailure closeHost(Channel& closing) {
    HostChannel& host = *closing.host;
    if (closing.kind == ChannelKind::Printer) return printerClose(host.printer);
    if (host.update.way != UpdateWay::None)
        return messageOf(updateCommit(host.update, closing.position - 1));
    if (host.fd >= 0 && ::close(host.fd) != 0 && errno != EINTR) return messageOf(errno);
    return nullptr;
}

void abandonHost(Channel& closing) {
    HostChannel& host = *closing.host;
    if (closing.kind == ChannelKind::Printer) printerCancel(host.printer);
    if (host.update.way != UpdateWay::None)
        updateAbandon(host.update);
    else if (host.fd >= 0)
        ::close(host.fd);
}

// ---- Whole host files

namespace {

// Everything `fd` holds up to its end, or `most` + 1 bytes of it; false with errno on a failure.
bool readUpTo(int fd, size_t most, Text& bytes) {
    char block[65536];
    while (bytes.size() <= most) {
        ssize_t n = ::read(fd, block, std::min(sizeof block, most + 1 - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        bytes.append(block, static_cast<size_t>(n));
    }
    return true;
}

// Block by block from `fd` to standard output until the end of the input. A reader that went
// away (EPIPE) has all it wanted: that ends the copy as it ends cat's, but with no signal.
PassedThrough passThrough(int fd) {
    WriteSignalsIgnored quiet;
    char block[65536];
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return PassedThrough{std::strerror(errno), ""};
        if (n == 0) return PassedThrough{};
        int error = streamWrite(STDOUT_FILENO, block, static_cast<size_t>(n));
        if (error == EPIPE) return PassedThrough{};
        if (error != 0) return PassedThrough{"", std::strerror(error)};
    }
}

}  // namespace

std::string hostFileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isHostFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

HostFile readHostFile(const std::string& path, size_t most) {
    HostFile file;
    // Non-blocking, so that a FIFO without a writer or a device that waits for a line is
    // refused at once rather than waited for; a regular file reads as ever.
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        file.failure = std::strerror(errno);
        return file;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        file.failure = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        file.failure = "it is a directory";
    } else if (!S_ISREG(st.st_mode)) {
        file.failure = "it is not a regular file";
    } else {
        file.bytes.reserve(std::min(static_cast<size_t>(st.st_size), most + 1));
        if (!readUpTo(fd, most, file.bytes)) file.failure = std::strerror(errno);
    }
    ::close(fd);
    if (!file.failure.empty()) {
        file.bytes.clear();
        return file;
    }
    file.modified = dateText(st.st_mtime);
    return file;
}

bool protectHostFile(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    protectedFiles.push_back(FileIdentity{st.st_dev, st.st_ino});
    return true;
}

void protectStandardInput() {
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode))
        protectedFiles.push_back(FileIdentity{st.st_dev, st.st_ino});
}

PassedThrough passHostFileThrough(const std::string& path) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return PassedThrough{std::strerror(errno), ""};
    struct stat st;
    PassedThrough passed;
    if (::fstat(fd, &st) != 0)
        passed.readFailure = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        passed.readFailure = "it is a directory";
    else
        passed = passThrough(fd);
    ::close(fd);
    return passed;
}

PassedThrough passStandardInputThrough() { return passThrough(STDIN_FILENO); }

const char* const hostLineEnd = "\n";

HostFile readStandardInput(size_t most) {
    HostFile file;
    struct stat st;
    bool regular = ::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode);
    if (!readUpTo(STDIN_FILENO, most, file.bytes)) {
        file.failure = std::strerror(errno);
        file.bytes.clear();
        return file;
    }
    file.modified = dateText(regular ? st.st_mtime : ::time(nullptr));
    return file;
}

}  // namespace zelo
