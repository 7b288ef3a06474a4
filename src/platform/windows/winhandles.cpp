// Positioned reads and writes through an OVERLAPPED offset on a synchronous handle, which
// leave the handle's own file pointer alone, and the other handle operations the channels and
// the updates share.
#include "winhandles.h"

#include <algorithm>

namespace zelo {

namespace {

// One ReadFile or WriteFile moves at most this much.
constexpr size_t MostAtOnce = size_t{1} << 30;

// Splits the offset into the two 32-bit halves the structure holds: 0x100000005 gives Offset 5 and
// OffsetHigh 1.
OVERLAPPED at(int64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    return where;
}

}  // namespace

// The index halves tell files apart only together with the volume's serial number. On failure `id`
// keeps its old value, so look at the result before comparing.
bool idOf(HANDLE handle, FileId& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return false;
    id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// Makes a single ReadFile call, so fewer than `count` bytes can arrive before the end; only 0 with
// ERROR_SUCCESS means the end.
size_t handleRead(HANDLE handle, bool stream, char* into, size_t count, int64_t offset,
                  DWORD& error) {
    DWORD got = 0;
    OVERLAPPED where = at(offset);
    const auto asked = static_cast<DWORD>(std::min(count, MostAtOnce));
    error = ERROR_SUCCESS;
    if (ReadFile(handle, into, asked, &got, stream ? nullptr : &where)) return got;
    error = GetLastError();
    // A positioned read at or past the end fails with ERROR_HANDLE_EOF instead of giving 0 bytes,
    // so both ways of ending are turned into success here.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) error = ERROR_SUCCESS;
    return 0;
}

DWORD handleWrite(HANDLE handle, bool positioned, const char* bytes, size_t count, int64_t offset) {
    while (count > 0) {
        DWORD written = 0;
        OVERLAPPED where = at(offset);
        const auto chunk = static_cast<DWORD>(std::min(count, MostAtOnce));
        if (!WriteFile(handle, bytes, chunk, &written, positioned ? &where : nullptr))
            return GetLastError();
        // A call that succeeds but writes nothing would keep this loop going for ever.
        if (written == 0) return ERROR_DISK_FULL;
        bytes += written;
        count -= written;
        offset += written;
    }
    return ERROR_SUCCESS;
}

int64_t handleLength(HANDLE handle) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handle, &size) ? size.QuadPart : -1;
}

// SetEndOfFile cuts at the handle's file pointer, so the pointer has to be moved first, and it
// stays at `length` afterwards.
DWORD cutHandle(HANDLE handle, int64_t length) {
    LARGE_INTEGER to{};
    to.QuadPart = length;
    if (!SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
        return GetLastError();
    return ERROR_SUCCESS;
}

// With `most` 128, a length of 1000 gives tailAt 872, and a length of 50 gives the whole file from
// 0. `length` must not be negative, such as handleLength's -1.
std::string tailOf(HANDLE handle, int64_t length, int64_t most, int64_t& tailAt) {
    const int64_t tail = std::min(length, most);
    tailAt = length - tail;
    std::string bytes(static_cast<size_t>(tail), '\0');
    DWORD error = ERROR_SUCCESS;
    bytes.resize(handleRead(handle, false, bytes.data(), bytes.size(), tailAt, error));
    return bytes;
}

bool isDirectory(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring parentOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    // A root keeps its slash: "C:\ZELO.INI" gives "C:\", because "C:" alone means the current
    // directory of that drive.
    if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

}  // namespace zelo
