// Host files and standard input read block by block through Win32 handles: the checks a named
// file passes before it is read (a regular file on disk, never a device, a pipe or a console
// that could keep the reader waiting), and the host's words for a failure.
#include "platform/hostinput.h"

#include <algorithm>

#include "winhandles.h"
#include "winhost.h"

namespace zelo {

namespace {

// A handle's 32 significant bits fit the descriptor's int, as 64-bit Windows guarantees for
// every kernel handle (HandleToLong, LongToHandle).
HANDLE handleOf(const HostInput& input) { return LongToHandle(input.fd); }

bool fail(HostInput& input, DWORD error) {
    input.failure = systemMessage(error);
    return false;
}

int64_t changedAt(const FILETIME& written) {
    return static_cast<int64_t>((uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime);
}

// Standard input may be a file some of which was read before this program started.
bool describe(HostInput& input) {
    HANDLE handle = handleOf(input);
    input.regular = GetFileType(handle) == FILE_TYPE_DISK;
    if (!input.regular) {
        input.modified = dateNow();
        return true;
    }
    LARGE_INTEGER size{}, at{};
    FILETIME written{};
    if (!GetFileSizeEx(handle, &size) ||
        !SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT) ||
        !GetFileTime(handle, nullptr, nullptr, &written))
        return fail(input, GetLastError());
    input.size = size.QuadPart;
    input.start = std::max<int64_t>(at.QuadPart, 0);
    input.modified = dateText(written);
    input.changedAt = changedAt(written);
    return true;
}

}  // namespace

HostInput openHostInput(const std::string& path) {
    HostInput input;
    const std::wstring wide = wideOf(path);
    if (isDirectory(wide)) {
        input.failure = "it is a directory";
        return input;
    }
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail(input, GetLastError());
        return input;
    }
    input.fd = HandleToLong(handle);
    input.owned = true;
    // Only the type is asked before the refusal: nothing is read from a device or a pipe.
    if (GetFileType(handle) != FILE_TYPE_DISK)
        input.failure = "it is not a regular file";
    else
        describe(input);
    if (!input.failure.empty()) closeHostInput(input);
    return input;
}

HostInput openStandardInput() {
    HostInput input;
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        fail(input, ERROR_INVALID_HANDLE);
        return input;
    }
    input.fd = HandleToLong(handle);
    describe(input);
    return input;
}

// A pipe whose writer has gone is at its end, as a closed pipe is on Linux.
int64_t readHostInput(HostInput& input, char* block, size_t room) {
    DWORD got = 0;
    const auto asked = static_cast<DWORD>(std::min<size_t>(room, size_t{1} << 30));
    if (ReadFile(handleOf(input), block, asked, &got, nullptr)) return got;
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    fail(input, error);
    return -1;
}

bool hostInputUnchanged(const HostInput& input) {
    LARGE_INTEGER size{};
    FILETIME written{};
    return input.regular && GetFileSizeEx(handleOf(input), &size) &&
           GetFileTime(handleOf(input), nullptr, nullptr, &written) &&
           size.QuadPart == input.size && changedAt(written) == input.changedAt;
}

// ReadFile at an offset moves the position of a handle opened for reading in order too; nothing
// reads it in order once its text is converted.
size_t readHostInputAt(const HostInput& input, int64_t offset, char* block, size_t room) {
    size_t done = 0;
    while (done < room) {
        OVERLAPPED at{};
        const uint64_t from = static_cast<uint64_t>(input.start + offset) + done;
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD got = 0;
        const auto asked = static_cast<DWORD>(std::min<size_t>(room - done, size_t{1} << 30));
        if (!ReadFile(handleOf(input), block + done, asked, &got, &at) || got == 0) break;
        done += got;
    }
    return done;
}

bool rewindHostInput(HostInput& input) {
    if (!input.regular) return fail(input, ERROR_SEEK_ON_DEVICE);
    LARGE_INTEGER start{};
    start.QuadPart = input.start;
    if (SetFilePointerEx(handleOf(input), start, nullptr, FILE_BEGIN)) return true;
    return fail(input, GetLastError());
}

void closeHostInput(HostInput& input) {
    if (input.owned && input.fd != -1) CloseHandle(handleOf(input));
    input.fd = -1;
    input.owned = false;
}

// The pages Windows commits are made present as they are first written; there is no call to
// do it ahead for a range before Windows 8, so the hint is left out.
void presentTextMemory(const Text&, size_t, size_t) {}

}  // namespace zelo
