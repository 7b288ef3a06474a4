// File channels 1 to 255 over host file descriptors. Positions are 1-based; reads go through
// one buffer per channel (dropped by seeks and writes), writes go straight to the file so a
// fatal error loses nothing already written. The work below reports each failure as its
// message (the host's errno is mapped by a table); the channel operations end the program
// through FATALERR with it, the output operations hand it to their caller. Apart from the
// channels, a whole host file is read by its host name for the plain program to show.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/fileupdate.h"

namespace zelo {

namespace {

constexpr size_t ReadBufferSize = size_t{64} * 1024;
// A read at least this large goes straight into the caller's text, past the buffer.
constexpr size_t DirectReadSize = size_t{16} * 1024;
// Append mode looks for the end-of-file mark among this many bytes at the file's end.
constexpr int64_t AppendTailSize = UpdateTailSize;
constexpr int CtrlZ = 0x1A;

// A failure's message; nullptr when all went well.
using Failure = const char*;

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

void orFatal(Failure failure) {
    if (failure != nullptr) FATALERR(failure);
}

Text failureText(Failure failure) { return failure == nullptr ? Text() : Text(failure); }

// A Stream is a file the host cannot seek (a pipe, a terminal): read and written in order.
enum class ChannelKind { File, Stream, Printer, Null };

struct Channel {
    bool open = false;
    ChannelMode mode = ChannelMode::Input;
    ChannelKind kind = ChannelKind::File;
    int fd = -1;
    PrinterPipe printer;
    bool regular = false;  // a regular file, which can be cut to a length
    FileUpdate update;     // an output's file that lands whole or not at all
    dev_t device = 0;
    ino_t inode = 0;
    int64_t position = 1;      // the byte the next read or write uses, from 1
    std::vector<char> buffer;  // read buffer, allocated on the first read
    int64_t bufferStart = 0;   // file offset (from 0) of buffer[0]
    size_t bufferLength = 0;
};

Channel channels[MaxChannel + 1];  // [0] unused

Channel& channelSlot(int32_t number) {
    if (number < 1 || number > MaxChannel) FATALERR("Bad file name or number");
    return channels[number];
}

Channel& openChannel(int32_t number) {
    Channel& channel = channelSlot(number);
    if (!channel.open) FATALERR("Bad file name or number");
    return channel;
}

Channel& channelIn(int32_t number, std::initializer_list<ChannelMode> modes) {
    Channel& channel = openChannel(number);
    if (std::find(modes.begin(), modes.end(), channel.mode) == modes.end())
        FATALERR("Bad file mode");
    return channel;
}

bool isBinary(ChannelMode mode) {
    return mode == ChannelMode::Binary || mode == ChannelMode::BinaryShared ||
           mode == ChannelMode::BinaryReadOnly;
}
bool isWriting(ChannelMode mode) {
    return mode == ChannelMode::Output || mode == ChannelMode::Append;
}

// ---- reading

ssize_t hostRead(const Channel& channel, char* into, size_t count, int64_t offset) {
    ssize_t n;
    do
        n = channel.kind == ChannelKind::Stream ? ::read(channel.fd, into, count)
                                                : ::pread(channel.fd, into, count, offset);
    while (n < 0 && errno == EINTR);
    if (n < 0) hostFailure(errno);
    return n;
}

bool positionBuffered(const Channel& channel) {
    int64_t offset = channel.position - 1;
    return offset >= channel.bufferStart &&
           offset < channel.bufferStart + static_cast<int64_t>(channel.bufferLength);
}

// Makes the buffer hold the byte at the position; false at the end of the file.
bool bufferFill(Channel& channel) {
    if (positionBuffered(channel)) return true;
    if (channel.kind == ChannelKind::Null) return false;
    channel.buffer.resize(ReadBufferSize);
    channel.bufferStart = channel.position - 1;
    channel.bufferLength = static_cast<size_t>(
        hostRead(channel, channel.buffer.data(), ReadBufferSize, channel.bufferStart));
    return channel.bufferLength > 0;
}

void bufferDrop(Channel& channel) { channel.bufferLength = 0; }

// The byte at the position, without taking it; -1 at the end of the file.
int peekByte(Channel& channel) {
    if (!bufferFill(channel)) return -1;
    // A filled buffer holds the position, so the offset into it fits any word size.
    size_t at = static_cast<size_t>(channel.position - 1 - channel.bufferStart);
    return static_cast<unsigned char>(channel.buffer[at]);
}

size_t readDirect(Channel& channel, char* into, size_t count) {
    if (channel.kind == ChannelKind::Null) return 0;
    size_t done = 0;
    while (done < count) {
        ssize_t n = hostRead(channel, into + done, count - done, channel.position - 1);
        if (n == 0) break;
        bool shortRead = static_cast<size_t>(n) < count - done;
        done += static_cast<size_t>(n);
        channel.position += n;
        // A regular file gives less than asked only at its end: asking again would only
        // read nothing.
        if (shortRead && channel.regular) break;
    }
    return done;
}

// Up to count bytes from the position; fewer at the end of the file.
size_t readBytes(Channel& channel, char* into, size_t count) {
    size_t done = 0;
    while (done < count) {
        if (count - done >= DirectReadSize && !positionBuffered(channel))
            return done + readDirect(channel, into + done, count - done);
        if (!bufferFill(channel)) break;
        size_t offset = static_cast<size_t>(channel.position - 1 - channel.bufferStart);
        size_t n = std::min(count - done, channel.bufferLength - offset);
        std::memcpy(into + done, channel.buffer.data() + offset, n);
        done += n;
        channel.position += static_cast<int64_t>(n);
    }
    return done;
}

int64_t hostSize(const Channel& channel) {
    if (channel.kind == ChannelKind::Printer || channel.kind == ChannelKind::Null) return 0;
    struct stat st;
    if (::fstat(channel.fd, &st) != 0) hostFailure(errno);
    return st.st_size;
}

// ---- writing

// The host's error, or 0. A file that reaches the size limit fails with EFBIG.
int fileWrite(const Channel& channel, const char* bytes, size_t count) {
    WriteSignalsIgnored quiet;
    int64_t offset = channel.position - 1;
    while (count > 0) {
        ssize_t n = ::pwrite(channel.fd, bytes, count, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        bytes += n;
        count -= static_cast<size_t>(n);
        offset += n;
    }
    return 0;
}

// A stream has no positions: its bytes go out in order, and its reader may go away.
Failure writeBytes(Channel& channel, const std::string& bytes) {
    Failure failure = nullptr;
    if (channel.kind == ChannelKind::Printer)
        failure = printerWrite(channel.printer, bytes.data(), bytes.size());
    else if (channel.kind == ChannelKind::Stream)
        failure = messageOf(streamWrite(channel.fd, bytes.data(), bytes.size()));
    else if (channel.kind == ChannelKind::File)
        failure = messageOf(fileWrite(channel, bytes.data(), bytes.size()));
    if (failure != nullptr) return failure;
    channel.position += static_cast<int64_t>(bytes.size());
    bufferDrop(channel);
    return nullptr;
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
        if (channel.open && channel.fd >= 0 && channel.device == device && channel.inode == inode)
            return true;
    for (const FileIdentity& file : protectedFiles)
        if (file.device == device && file.inode == inode) return true;
    return false;
}

void cutFile(Channel& channel, int64_t length) {
    if (!channel.regular) return;
    if (::ftruncate(channel.fd, length) != 0) hostFailure(errno);
}

// Writing goes on at the first end-of-file mark among a file's last bytes (`tail`, from
// offset tailAt), or after its last byte.
int64_t markOrEnd(const std::string& tail, int64_t tailAt, int64_t size) {
    size_t mark = tail.find(static_cast<char>(CtrlZ));
    return mark == std::string::npos ? size : tailAt + static_cast<int64_t>(mark);
}

int64_t appendStart(Channel& channel, bool readable) {
    int64_t size = hostSize(channel);
    if (!readable || !channel.regular) return size;
    int64_t tail = std::min(size, AppendTailSize);
    std::string bytes(static_cast<size_t>(tail), '\0');
    bytes.resize(static_cast<size_t>(hostRead(channel, bytes.data(), bytes.size(), size - tail)));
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

void openFile(Channel& channel, const Text& name, ChannelMode mode) {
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
    channel = Channel{};
    channel.open = true;
    channel.mode = mode;
    channel.kind = seekable ? ChannelKind::File : ChannelKind::Stream;
    channel.fd = fd;
    channel.regular = S_ISREG(st.st_mode);
    channel.device = st.st_dev;
    channel.inode = st.st_ino;
    startFile(channel, mode, flags);
}

Failure openDevice(Channel& channel, DeviceKind device, ChannelMode mode) {
    if (device == DeviceKind::Unknown) return "Device unavailable";
    if (device == DeviceKind::Printer && !isWriting(mode)) return "Bad file mode";
    PrinterPipe printer;
    if (device == DeviceKind::Printer) {
        if (Failure failure = printerOpen(printer)) return failure;
    }
    channel = Channel{};
    channel.mode = mode;
    channel.kind = device == DeviceKind::Printer ? ChannelKind::Printer : ChannelKind::Null;
    channel.printer = printer;
    channel.open = true;
    return nullptr;
}

// The name after the last separator (or drive) of a DOS path.
Text lastName(const Text& name) {
    size_t separator = name.find_last_of("\\/:");
    return separator == Text::npos ? name : name.substr(separator + 1);
}

// DOS refuses wildcards in a name to open; the host would make a file called "*.*". The
// directories before it may hold any character: the system may have named them so.
bool badFileName(const Text& name) {
    return name.empty() || lastName(name).find_first_of("*?") != Text::npos;
}

// An output's file is only ever a regular file or a new one, written so that a failure leaves
// it as it was; no step can wait on a FIFO's reader.
Failure openOutputFile(Channel& channel, const Text& name, ChannelMode mode) {
    if (badFileName(name)) return "Bad file name";
    FileUpdate update;
    if (int error = updateBegin(update, hostPath(name), mode == ChannelMode::Append))
        return messageOf(error);
    bool existed = update.way != UpdateWay::Create;
    if (existed && openElsewhere(update.device, update.inode)) {
        updateAbandon(update);
        return "File already open";
    }
    channel = Channel{};
    channel.open = true;
    channel.mode = mode;
    channel.fd = update.fd;
    channel.regular = true;
    channel.device = update.device;
    channel.inode = update.inode;
    if (update.way == UpdateWay::Append)
        channel.position = markOrEnd(update.oldTail, update.tailAt, update.oldLength) + 1;
    channel.update = std::move(update);
    return nullptr;
}

// Closing an output's file puts what was written in place.
Failure closeChannel(Channel& channel) {
    if (!channel.open) return nullptr;
    Channel closing = std::move(channel);
    channel = Channel{};
    if (closing.kind == ChannelKind::Printer) return printerClose(closing.printer);
    if (closing.update.way != UpdateWay::None)
        return messageOf(updateCommit(closing.update, closing.position - 1));
    if (closing.fd >= 0 && ::close(closing.fd) != 0 && errno != EINTR) return messageOf(errno);
    return nullptr;
}

void abandonChannel(Channel& channel) {
    if (!channel.open) return;
    Channel closing = std::move(channel);
    channel = Channel{};
    if (closing.kind == ChannelKind::Printer) printerCancel(closing.printer);
    if (closing.update.way != UpdateWay::None)
        updateAbandon(closing.update);
    else if (closing.fd >= 0)
        ::close(closing.fd);
}

}  // namespace

int16_t FREEFNUM() {
    for (int16_t number = 1; number <= MaxChannel; ++number)
        if (!channels[number].open) return number;
    FATALERR("Too many files");
}

void FOPEN(const Text& name, int32_t channel, ChannelMode mode) {
    Channel& slot = channelSlot(channel);
    if (slot.open) FATALERR("File already open");
    DeviceKind device = deviceKindOf(name);
    if (device == DeviceKind::NotDevice && badFileName(name)) FATALERR("Bad file name");
    if (device == DeviceKind::NotDevice)
        openFile(slot, name, mode);
    else
        orFatal(openDevice(slot, device, mode));
}

void FCLOSE(int32_t channel) { orFatal(closeChannel(channelSlot(channel))); }

void FCLOSE() {
    for (int number = 1; number <= MaxChannel; ++number) orFatal(closeChannel(channels[number]));
}

void FSEEK(int32_t channel, int32_t position) {
    Channel& open = openChannel(channel);
    if (position < 1) FATALERR("Bad record number");
    open.position = position;
    bufferDrop(open);
}

int32_t FSIZE(int32_t channel) {
    int64_t size = hostSize(openChannel(channel));
    return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

bool channelIsRegularFile(int32_t channel) {
    const Channel& open = openChannel(channel);
    return open.kind == ChannelKind::File && open.regular;
}

int32_t channelPosition(int32_t channel) {
    return static_cast<int32_t>(std::min<int64_t>(openChannel(channel).position, INT32_MAX));
}

Text FGETN(int32_t channel, int32_t count) {
    Channel& open = channelIn(
        channel, {ChannelMode::Binary, ChannelMode::BinaryShared, ChannelMode::BinaryReadOnly});
    if (count < 0 || count > MaxTextLength) FATALERR("Illegal function call");
    Text bytes(static_cast<size_t>(count), '\0');
    bytes.resize(readBytes(open, bytes.data(), bytes.size()));
    return bytes;
}

size_t channelReadInto(int32_t channel, char* into, size_t count) {
    Channel& open = channelIn(
        channel, {ChannelMode::Binary, ChannelMode::BinaryShared, ChannelMode::BinaryReadOnly});
    return readBytes(open, into, count);
}

void FGETAT(int32_t channel, int32_t position, Text& text) {
    Channel& open = channelIn(
        channel, {ChannelMode::Binary, ChannelMode::BinaryShared, ChannelMode::BinaryReadOnly});
    if (position < 1) FATALERR("Bad record number");
    open.position = position;
    bufferDrop(open);
    readBytes(open, text.data(), text.size());
}

Text FGETLINE(int32_t channel) {
    Channel& open = channelIn(channel, {ChannelMode::Input});
    if (FATEND(channel)) FATALERR("Input past end of file");
    Text line;
    bool afterLineFeed = false;  // a CR right after a LF that stays in the line stays too
    for (;;) {
        int byte = peekByte(open);
        if (byte < 0 || byte == CtrlZ) return line;
        if (byte == '\r' && !afterLineFeed) {
            ++open.position;
            if (peekByte(open) == '\n') ++open.position;
            return line;
        }
        // A longer line goes on as the next one: nothing of the file is lost.
        if (line.size() == static_cast<size_t>(MaxTextLength)) return line;
        ++open.position;
        if (byte == 0) continue;
        afterLineFeed = byte == '\n';
        line += static_cast<char>(byte);
    }
}

int16_t FATEND(int32_t channel) {
    Channel& open = openChannel(channel);
    if (isWriting(open.mode)) FATALERR("Bad file mode");
    if (isBinary(open.mode)) return open.position > hostSize(open) ? -1 : 0;
    int byte = peekByte(open);
    return (byte < 0 || byte == CtrlZ) ? -1 : 0;
}

void FWRITE(int32_t channel, const Text& text, bool lineEnd) {
    Channel& open = channelIn(channel, {ChannelMode::Output, ChannelMode::Append});
    orFatal(writeBytes(open, lineEnd ? text + "\r\n" : text));
}

Text outputOpen(const Text& name, int32_t channel, ChannelMode mode) {
    Channel& slot = channelSlot(channel);
    if (slot.open) FATALERR("File already open");
    if (!isWriting(mode)) FATALERR("Bad file mode");
    DeviceKind device = deviceKindOf(name);
    return failureText(device == DeviceKind::NotDevice ? openOutputFile(slot, name, mode)
                                                       : openDevice(slot, device, mode));
}

Text outputWrite(int32_t channel, const Text& bytes) {
    return failureText(
        writeBytes(channelIn(channel, {ChannelMode::Output, ChannelMode::Append}), bytes));
}

Text outputFinish(int32_t channel, const Text& failure) {
    Channel& open = openChannel(channel);
    if (failure.empty()) return failureText(closeChannel(open));
    abandonChannel(open);
    return failure;
}

// ---- Whole host files

namespace {

// The date as the binder writes it into a copy's date slot.
Text dateText(time_t when) {
    struct tm local {};
    char text[32];
    if (::localtime_r(&when, &local) == nullptr ||
        std::strftime(text, sizeof text, "%m/%d/%y %H:%M", &local) == 0)
        return "";
    return text;
}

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
