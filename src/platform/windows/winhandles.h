// Win32 file handles as the channels and the updates of the Windows platform use them: reads
// and writes at an offset, the length, cutting, a file's identity, and the last bytes that an
// append may start among. Only the platform's windows/ files include this.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelo {

// Every open shares the file as POSIX opens do: others may read, write, rename or delete it.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file's identity on its volume, so that no file is written through one channel while
// another reads it.
struct FileId {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FileId&) const = default;
};

bool idOf(HANDLE handle, FileId& id);

// Bytes at `offset` of a file, or the next bytes of a stream (`stream`); 0 at the end, and
// `error` the failure's code or ERROR_SUCCESS. A pipe whose writer has gone is at its end.
size_t handleRead(HANDLE handle, bool stream, char* into, size_t count, int64_t offset,
                  DWORD& error);
// All the bytes, at `offset` of a file (`positioned`) or in order; the error, or ERROR_SUCCESS.
DWORD handleWrite(HANDLE handle, bool positioned, const char* bytes, size_t count, int64_t offset);
// The file's length, or -1 with the error in GetLastError.
int64_t handleLength(HANDLE handle);
DWORD cutHandle(HANDLE handle, int64_t length);
// The file's last bytes, at most `most`, and where they start.
std::string tailOf(HANDLE handle, int64_t length, int64_t most, int64_t& tailAt);

bool isDirectory(const std::wstring& path);
// The directory that holds the entry `path` names.
std::wstring parentOf(const std::wstring& path);

}  // namespace zelo
