// File channels 1 to 255 over Win32 file handles, the Windows twin of the Linux channels with
// the same rules: positions are 1-based; reads go through one buffer per channel (dropped by
// seeks and writes), at the channel's position (a positioned ReadFile), and writes go straight
// to the file. An output lands whole or leaves its file as it was (fileupdate.cpp); devices
// are those of devices.cpp. Apart from the channels, a whole host file is read by its host
// name for the plain program to show, and standard input to its end, or either is passed
// through to standard output as it is; the document in memory is kept from every output.
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/fatal.h"
#include "windevices.h"
#include "winhost.h"
#include "winupdate.h"

namespace zelo {

namespace {

constexpr size_t ReadBufferSize = size_t{64} * 1024;
constexpr size_t DirectReadSize = size_t{16} * 1024;
// Append mode looks for the end-of-file mark among this many bytes at the file's end.
constexpr int64_t AppendTailSize = 128;
constexpr int CtrlZ = 0x1A;

using Failure = const char*;

Failure messageOf(DWORD error) { return messageOfWin32(error); }

[[noreturn]] void hostFailure(DWORD error) { FATALERR(messageOf(error)); }

void orFatal(Failure failure) {
    if (failure != nullptr) FATALERR(failure);
}

Text failureText(Failure failure) { return failure == nullptr ? Text() : Text(failure); }

enum class ChannelKind { File, Stream, Printer, Null };

struct Channel {
    bool open = false;
    ChannelMode mode = ChannelMode::Input;
    ChannelKind kind = ChannelKind::File;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool regular = false;
    FileUpdate update;  // an output's file that lands whole or not at all
    bool updating = false;
    FileId id;
    bool hasId = false;
    int64_t position = 1;
    std::vector<char> buffer;
    int64_t bufferStart = 0;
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

size_t hostRead(const Channel& channel, char* into, size_t count, int64_t offset) {
    DWORD error = ERROR_SUCCESS;
    size_t got =
        handleRead(channel.handle, channel.kind == ChannelKind::Stream, into, count, offset, error);
    if (error != ERROR_SUCCESS) hostFailure(error);
    return got;
}

bool positionBuffered(const Channel& channel) {
    int64_t offset = channel.position - 1;
    return offset >= channel.bufferStart &&
           offset < channel.bufferStart + static_cast<int64_t>(channel.bufferLength);
}

bool bufferFill(Channel& channel) {
    if (positionBuffered(channel)) return true;
    if (channel.kind == ChannelKind::Null || channel.kind == ChannelKind::Printer) return false;
    channel.buffer.resize(ReadBufferSize);
    channel.bufferStart = channel.position - 1;
    channel.bufferLength =
        hostRead(channel, channel.buffer.data(), ReadBufferSize, channel.bufferStart);
    return channel.bufferLength > 0;
}

void bufferDrop(Channel& channel) { channel.bufferLength = 0; }

int peekByte(Channel& channel) {
    if (!bufferFill(channel)) return -1;
    return static_cast<unsigned char>(channel.buffer[channel.position - 1 - channel.bufferStart]);
}

size_t readDirect(Channel& channel, char* into, size_t count) {
    if (channel.kind == ChannelKind::Null || channel.kind == ChannelKind::Printer) return 0;
    size_t done = 0;
    while (done < count) {
        size_t n = hostRead(channel, into + done, count - done, channel.position - 1);
        if (n == 0) break;
        bool shortRead = n < count - done;
        done += n;
        channel.position += static_cast<int64_t>(n);
        if (shortRead && channel.regular) break;
    }
    return done;
}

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
    if (channel.kind != ChannelKind::File) return 0;
    int64_t length = handleLength(channel.handle);
    if (length < 0) hostFailure(GetLastError());
    return length;
}

// ---- writing

Failure writeBytes(Channel& channel, const std::string& bytes) {
    Failure failure = nullptr;
    if (channel.kind == ChannelKind::Printer) {
        if (handleWrite(channel.handle, false, bytes.data(), bytes.size(), 0) != ERROR_SUCCESS)
            failure = "Device fault";
    } else if (channel.kind != ChannelKind::Null) {
        failure = messageOf(handleWrite(channel.handle, channel.kind == ChannelKind::File,
                                        bytes.data(), bytes.size(), channel.position - 1));
    }
    if (failure != nullptr) return failure;
    channel.position += static_cast<int64_t>(bytes.size());
    bufferDrop(channel);
    return nullptr;
}

// ---- opening

struct OpenWay {
    DWORD access;
    DWORD creation;
};

struct OpenWays {
    ChannelMode mode;
    OpenWay ways[3];
};

constexpr DWORD ReadWrite = GENERIC_READ | GENERIC_WRITE;

// The ways to open a file in each mode, tried in turn while Windows refuses access.
// clang-format off
const OpenWays openWays[] = {
    {ChannelMode::Input, {{GENERIC_READ, OPEN_EXISTING}, {0, 0}, {0, 0}}},
    {ChannelMode::Output, {{GENERIC_WRITE, OPEN_ALWAYS}, {0, 0}, {0, 0}}},
    {ChannelMode::Append, {{ReadWrite, OPEN_ALWAYS}, {GENERIC_WRITE, OPEN_ALWAYS}, {0, 0}}},
    {ChannelMode::Binary, {{ReadWrite, OPEN_ALWAYS}, {GENERIC_WRITE, OPEN_ALWAYS},
                           {GENERIC_READ, OPEN_EXISTING}}},
    {ChannelMode::BinaryShared, {{GENERIC_READ, OPEN_ALWAYS}, {0, 0}, {0, 0}}},
    {ChannelMode::BinaryReadOnly, {{GENERIC_READ, OPEN_EXISTING}, {0, 0}, {0, 0}}},
};
// clang-format on

const OpenWays& waysOf(ChannelMode mode) {
    for (const OpenWays& ways : openWays)
        if (ways.mode == mode) return ways;
    FATALERR("Bad file mode");
}

bool accessRefused(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
           error == ERROR_SHARING_VIOLATION;
}

[[noreturn]] void openFailure(const std::wstring& path, ChannelMode mode, DWORD error) {
    bool mustExist = mode == ChannelMode::Input || mode == ChannelMode::BinaryReadOnly;
    if (error == ERROR_FILE_NOT_FOUND && mustExist && isDirectory(parentOf(path)))
        FATALERR("File not found");
    hostFailure(error);
}

HANDLE hostOpen(const std::wstring& path, ChannelMode mode, DWORD& accessUsed) {
    DWORD firstError = ERROR_SUCCESS;
    for (const OpenWay& way : waysOf(mode).ways) {
        if (way.access == 0) break;
        HANDLE handle = CreateFileW(path.c_str(), way.access, ShareAll, nullptr, way.creation,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            accessUsed = way.access;
            return handle;
        }
        DWORD error = GetLastError();
        if (firstError == ERROR_SUCCESS) firstError = error;
        if (!accessRefused(error)) break;
    }
    openFailure(path, mode, firstError);
}

// The document held in memory: no channel is open on it, yet it is being read.
std::vector<FileId> protectedFiles;

// A file may be open on several channels for reading, but is written through one channel only,
// and never while another channel reads it or while it is the document in memory.
bool openElsewhere(const FileId& id) {
    for (const Channel& channel : channels)
        if (channel.open && channel.hasId && channel.id == id) return true;
    return std::find(protectedFiles.begin(), protectedFiles.end(), id) != protectedFiles.end();
}

void cutFile(Channel& channel, int64_t length) {
    if (!channel.regular) return;
    if (DWORD error = cutHandle(channel.handle, length)) hostFailure(error);
}

int64_t markOrEnd(const std::string& tail, int64_t tailAt, int64_t size) {
    size_t mark = tail.find(static_cast<char>(CtrlZ));
    return mark == std::string::npos ? size : tailAt + static_cast<int64_t>(mark);
}

void startFile(Channel& channel, ChannelMode mode, DWORD access) {
    if (mode == ChannelMode::Output) cutFile(channel, 0);
    if (mode != ChannelMode::Append) return;
    int64_t size = hostSize(channel);
    int64_t start = size;
    if ((access & GENERIC_READ) && channel.regular) {
        int64_t tailAt = 0;
        std::string tail = tailOf(channel.handle, size, AppendTailSize, tailAt);
        start = markOrEnd(tail, tailAt, size);
    }
    if (start < size) cutFile(channel, start);
    channel.position = start + 1;
}

void openFile(Channel& channel, const Text& name, ChannelMode mode) {
    if (name.empty()) FATALERR("Bad file name");
    std::wstring path = wideOf(hostPath(name));
    if (isDirectory(path)) FATALERR("Bad file name");
    DWORD access = 0;
    HANDLE handle = hostOpen(path, mode, access);
    const DWORD type = GetFileType(handle);
    FileId id;
    const bool hasId = type == FILE_TYPE_DISK && idOf(handle, id);
    if (isWriting(mode) && hasId && openElsewhere(id)) {
        CloseHandle(handle);
        FATALERR("File already open");
    }
    channel = Channel{};
    channel.open = true;
    channel.mode = mode;
    channel.kind = type == FILE_TYPE_DISK ? ChannelKind::File : ChannelKind::Stream;
    channel.handle = handle;
    channel.regular = type == FILE_TYPE_DISK;
    channel.id = id;
    channel.hasId = hasId;
    startFile(channel, mode, access);
}

// ---- devices and outputs

Failure openDevice(Channel& channel, const Text& name, ChannelMode mode) {
    Text device;
    DeviceKind kind = deviceKindOf(name, device);
    if (kind == DeviceKind::Unknown) return "Device unavailable";
    if (kind == DeviceKind::Printer && !isWriting(mode)) return "Bad file mode";
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (kind == DeviceKind::Printer) {
        if (Failure failure = printerOpen(device, handle)) return failure;
    }
    channel = Channel{};
    channel.mode = mode;
    channel.kind = kind == DeviceKind::Printer ? ChannelKind::Printer : ChannelKind::Null;
    channel.handle = handle;
    channel.open = true;
    return nullptr;
}

bool isDevice(const Text& name) {
    Text device;
    return deviceKindOf(name, device) != DeviceKind::NotDevice;
}

Text lastName(const Text& name) {
    size_t separator = name.find_last_of("\\/:");
    return separator == Text::npos ? name : name.substr(separator + 1);
}

bool badFileName(const Text& name) {
    return name.empty() || lastName(name).find_first_of("*?") != Text::npos;
}

// An output's file is only ever a regular file or a new one, written so that a failure leaves
// it as it was.
Failure openOutputFile(Channel& channel, const Text& name, ChannelMode mode) {
    if (badFileName(name)) return "Bad file name";
    FileUpdate update;
    const bool append = mode == ChannelMode::Append;
    if (Failure failure = updateBegin(update, wideOf(hostPath(name)), append, AppendTailSize))
        return failure;
    if (update.existed && openElsewhere(update.id)) {
        updateAbandon(update);
        return "File already open";
    }
    channel = Channel{};
    channel.open = true;
    channel.mode = mode;
    channel.handle = update.handle;
    channel.regular = true;
    channel.id = update.id;
    channel.hasId = update.existed;
    if (update.beside.empty())
        channel.position = markOrEnd(update.oldTail, update.tailAt, update.oldLength) + 1;
    channel.update = std::move(update);
    channel.updating = true;
    return nullptr;
}

Failure closeChannel(Channel& channel) {
    if (!channel.open) return nullptr;
    Channel closing = std::move(channel);
    channel = Channel{};
    if (closing.updating) return updateCommit(closing.update, closing.position - 1);
    if (closing.handle == INVALID_HANDLE_VALUE) return nullptr;
    bool closed = CloseHandle(closing.handle);
    if (closing.kind == ChannelKind::Printer && !closed) return "Device fault";
    return nullptr;
}

void abandonChannel(Channel& channel) {
    if (!channel.open) return;
    Channel closing = std::move(channel);
    channel = Channel{};
    if (closing.updating)
        updateAbandon(closing.update);
    else if (closing.handle != INVALID_HANDLE_VALUE)
        CloseHandle(closing.handle);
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
    if (isDevice(name)) {
        orFatal(openDevice(slot, name, mode));
        return;
    }
    if (badFileName(name)) FATALERR("Bad file name");
    openFile(slot, name, mode);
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
    bool afterLineFeed = false;
    for (;;) {
        int byte = peekByte(open);
        if (byte < 0 || byte == CtrlZ) return line;
        if (byte == '\r' && !afterLineFeed) {
            ++open.position;
            if (peekByte(open) == '\n') ++open.position;
            return line;
        }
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
    return failureText(isDevice(name) ? openDevice(slot, name, mode)
                                      : openOutputFile(slot, name, mode));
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

// Everything the handle holds up to its end, or `most` + 1 bytes of it; the error, or 0.
DWORD readUpTo(HANDLE handle, size_t most, Text& bytes) {
    std::vector<char> block(65536);
    while (bytes.size() <= most) {
        DWORD got = 0;
        DWORD ask = static_cast<DWORD>(std::min(block.size(), most + 1 - bytes.size()));
        if (!ReadFile(handle, block.data(), ask, &got, nullptr)) {
            DWORD error = GetLastError();
            return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? ERROR_SUCCESS : error;
        }
        if (got == 0) break;
        bytes.append(block.data(), got);
    }
    return ERROR_SUCCESS;
}

void protect(HANDLE handle) {
    FileId id;
    if (GetFileType(handle) == FILE_TYPE_DISK && idOf(handle, id)) protectedFiles.push_back(id);
}

// Block by block from `in` to standard output's handle, past the C library's text mode, until
// the end of the input. A reader that went away has all it wanted: that ends the copy as it
// ends a pipe's writer, with no failure.
PassedThrough passThrough(HANDLE in) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::vector<char> block(65536);
    for (;;) {
        DWORD error = ERROR_SUCCESS;
        size_t got = handleRead(in, true, block.data(), block.size(), 0, error);
        if (error != ERROR_SUCCESS) return PassedThrough{systemMessage(error), ""};
        if (got == 0) return PassedThrough{};
        error = handleWrite(out, false, block.data(), got, 0);
        if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) return PassedThrough{};
        if (error != ERROR_SUCCESS) return PassedThrough{"", systemMessage(error)};
    }
}

}  // namespace

std::string hostFileName(const std::string& path) {
    const size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool isHostFile(const std::string& path) {
    if (path.empty()) return false;
    DWORD attributes = GetFileAttributesW(wideOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HostFile readHostFile(const std::string& path, size_t most) {
    HostFile file;
    std::wstring wide = wideOf(path);
    if (isDirectory(wide)) {
        file.failure = "it is a directory";
        return file;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        file.failure = systemMessage(GetLastError());
        return file;
    }
    FILETIME written{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        file.failure = "it is not a regular file";
    } else if (DWORD error = readUpTo(handle, most, file.bytes)) {
        file.failure = systemMessage(error);
    } else if (!GetFileTime(handle, nullptr, nullptr, &written)) {
        file.failure = systemMessage(GetLastError());
    }
    CloseHandle(handle);
    if (!file.failure.empty()) {
        file.bytes.clear();
        return file;
    }
    file.modified = dateText(written);
    return file;
}

HostFile readStandardInput(size_t most) {
    HostFile file;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    FILETIME written{};
    const bool regular =
        GetFileType(in) == FILE_TYPE_DISK && GetFileTime(in, nullptr, nullptr, &written);
    if (DWORD error = readUpTo(in, most, file.bytes)) {
        file.failure = systemMessage(error);
        file.bytes.clear();
        return file;
    }
    file.modified = regular ? dateText(written) : dateNow();
    return file;
}

bool protectHostFile(const std::string& path) {
    HANDLE handle = CreateFileW(wideOf(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    protect(handle);
    CloseHandle(handle);
    return true;
}

void protectStandardInput() { protect(GetStdHandle(STD_INPUT_HANDLE)); }

PassedThrough passHostFileThrough(const std::string& path) {
    const std::wstring wide = wideOf(path);
    if (isDirectory(wide)) return PassedThrough{"it is a directory", ""};
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return PassedThrough{systemMessage(GetLastError()), ""};
    PassedThrough passed = passThrough(handle);
    CloseHandle(handle);
    return passed;
}

PassedThrough passStandardInputThrough() { return passThrough(GetStdHandle(STD_INPUT_HANDLE)); }

// Text files end their lines CR LF here; the copies and the plain output write them so.
const char* const hostLineEnd = "\r\n";

}  // namespace zelo
