// File channels over Win32 file handles: what only Windows does of the channel contract
// (channels.cpp), reading at the channel's position with a positioned ReadFile. An output
// lands whole or leaves its file as it was (fileupdate.cpp); devices are those of devices.cpp.
// Apart from the channels, a whole host file is read by its host name for the plain program
// to show, and standard input to its end, or either is passed through to standard output as
// it is; the document in memory is kept from every output.
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/channels.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "windevices.h"
#include "winhost.h"
#include "winupdate.h"

namespace zelo {

struct HostChannel {
    HANDLE handle = INVALID_HANDLE_VALUE;
    FileUpdate update;  // an output's file that lands whole or not at all
    bool updating = false;
    FileId id;
    bool hasId = false;
};

Channel::Channel() = default;
Channel::~Channel() = default;
Channel::Channel(Channel&&) noexcept = default;
Channel& Channel::operator=(Channel&&) noexcept = default;

namespace {

// Append mode looks for the end-of-file mark among this many bytes at the file's end.
constexpr int64_t AppendTailSize = 128;

using Failure = ChannelFailure;

Failure messageOf(DWORD error) { return messageOfWin32(error); }

[[noreturn]] void hostFailure(DWORD error) { FATALERR(messageOf(error)); }

// A channel newly opened: nothing of the one before it is kept.
HostChannel& freshChannel(Channel& channel, ChannelMode mode, ChannelKind kind) {
    channelOpened(channel, mode, kind);
    channel.host = std::make_unique<HostChannel>();
    return *channel.host;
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
        if (channel.open && channel.host && channel.host->hasId && channel.host->id == id)
            return true;
    return std::find(protectedFiles.begin(), protectedFiles.end(), id) != protectedFiles.end();
}

void cutFile(Channel& channel, int64_t length) {
    if (!channel.regular) return;
    if (DWORD error = cutHandle(channel.host->handle, length)) hostFailure(error);
}

void startFile(Channel& channel, ChannelMode mode, DWORD access) {
    if (mode == ChannelMode::Output) cutFile(channel, 0);
    if (mode != ChannelMode::Append) return;
    int64_t size = hostSize(channel);
    int64_t start = size;
    if ((access & GENERIC_READ) && channel.regular) {
        int64_t tailAt = 0;
        std::string tail = tailOf(channel.host->handle, size, AppendTailSize, tailAt);
        start = markOrEnd(tail, tailAt, size);
    }
    if (start < size) cutFile(channel, start);
    channel.position = start + 1;
}

}  // namespace

// ---- the host's part of the channels (channels.h)

size_t hostRead(const Channel& channel, char* into, size_t count, int64_t offset) {
    DWORD error = ERROR_SUCCESS;
    size_t got = handleRead(channel.host->handle, channel.kind == ChannelKind::Stream, into, count,
                            offset, error);
    if (error != ERROR_SUCCESS) hostFailure(error);
    return got;
}

int64_t hostSize(const Channel& channel) {
    if (channel.kind != ChannelKind::File) return 0;
    int64_t length = handleLength(channel.host->handle);
    if (length < 0) hostFailure(GetLastError());
    return length;
}

ChannelFailure hostWrite(Channel& channel, const std::string& bytes) {
    if (channel.kind == ChannelKind::Printer) {
        if (handleWrite(channel.host->handle, false, bytes.data(), bytes.size(), 0) !=
            ERROR_SUCCESS)
            return "Device fault";
        return nullptr;
    }
    if (channel.kind == ChannelKind::Null) return nullptr;
    return messageOf(handleWrite(channel.host->handle, channel.kind == ChannelKind::File,
                                 bytes.data(), bytes.size(), channel.position - 1));
}

bool isDeviceName(const Text& name) {
    Text device;
    return deviceKindOf(name, device) != DeviceKind::NotDevice;
}

ChannelFailure openHostDevice(Channel& channel, const Text& name, ChannelMode mode) {
    Text device;
    DeviceKind kind = deviceKindOf(name, device);
    if (kind == DeviceKind::Unknown) return "Device unavailable";
    if (kind == DeviceKind::Printer && !isWriting(mode)) return "Bad file mode";
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (kind == DeviceKind::Printer) {
        if (Failure failure = printerOpen(device, handle)) return failure;
    }
    HostChannel& host = freshChannel(
        channel, mode, kind == DeviceKind::Printer ? ChannelKind::Printer : ChannelKind::Null);
    host.handle = handle;
    return nullptr;
}

void openHostFile(Channel& channel, const Text& name, ChannelMode mode) {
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
    HostChannel& host = freshChannel(
        channel, mode, type == FILE_TYPE_DISK ? ChannelKind::File : ChannelKind::Stream);
    host.handle = handle;
    channel.regular = type == FILE_TYPE_DISK;
    host.id = id;
    host.hasId = hasId;
    startFile(channel, mode, access);
}

// An output's file is only ever a regular file or a new one, written so that a failure leaves
// it as it was.
ChannelFailure openHostOutputFile(Channel& channel, const Text& name, ChannelMode mode) {
    FileUpdate update;
    const bool append = mode == ChannelMode::Append;
    if (Failure failure = updateBegin(update, wideOf(hostPath(name)), append, AppendTailSize))
        return failure;
    if (update.existed && openElsewhere(update.id)) {
        updateAbandon(update);
        return "File already open";
    }
    HostChannel& host = freshChannel(channel, mode, ChannelKind::File);
    host.handle = update.handle;
    channel.regular = true;
    host.id = update.id;
    host.hasId = update.existed;
    if (update.beside.empty())
        channel.position = markOrEnd(update.oldTail, update.tailAt, update.oldLength) + 1;
    host.update = std::move(update);
    host.updating = true;
    return nullptr;
}

ChannelFailure closeHost(Channel& closing) {
    HostChannel& host = *closing.host;
    if (host.updating) return updateCommit(host.update, closing.position - 1);
    if (host.handle == INVALID_HANDLE_VALUE) return nullptr;
    bool closed = CloseHandle(host.handle);
    if (closing.kind == ChannelKind::Printer && !closed) return "Device fault";
    return nullptr;
}

void abandonHost(Channel& closing) {
    HostChannel& host = *closing.host;
    if (host.updating)
        updateAbandon(host.update);
    else if (host.handle != INVALID_HANDLE_VALUE)
        CloseHandle(host.handle);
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
