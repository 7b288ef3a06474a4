// Updates of regular files that land whole or not at all, on Windows. New content goes to a
// file of its own beside the target, created there so that no other file is met, and takes
// the target's place only when complete: over an old file by ReplaceFileW, which keeps the
// old file's attributes and security, else by MoveFileExW. An append writes into the file
// itself, its old length and last bytes kept to be put back. A read-only or locked file is
// refused before anything is made beside it.
#include "winupdate.h"

#include "winhost.h"

namespace zelo {

namespace {

constexpr int BesideAttempts = 100;
constexpr DWORD ReadWrite = GENERIC_READ | GENERIC_WRITE;

HANDLE createBeside(const std::wstring& target, std::wstring& beside) {
    for (int attempt = 0; attempt < BesideAttempts; ++attempt) {
        beside = target + L".zelo" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(attempt);
        HANDLE handle = CreateFileW(beside.c_str(), ReadWrite, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Windows refuses to write a read-only file to anyone; a replacement renamed over it would
// not ask, so the attribute is asked first.
bool readOnly(const std::wstring& target) {
    DWORD attributes = GetFileAttributesW(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// The existing target opened for writing: it may be written at all, and it is a regular file.
HANDLE openExisting(const std::wstring& target, DWORD access, FileId& id, const char*& failure) {
    failure = nullptr;
    HANDLE handle = CreateFileW(target.c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failure = messageOfWin32(GetLastError());
    } else if (GetFileType(handle) != FILE_TYPE_DISK || !idOf(handle, id)) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        failure = "Bad file name";
    }
    return handle;
}

const char* beginReplace(FileUpdate& update) {
    if (update.existed) {
        const char* failure = nullptr;
        HANDLE existing = openExisting(update.target, GENERIC_WRITE, update.id, failure);
        if (existing == INVALID_HANDLE_VALUE) return failure;
        CloseHandle(existing);
    }
    update.handle = createBeside(update.target, update.beside);
    return update.handle == INVALID_HANDLE_VALUE ? messageOfWin32(GetLastError()) : nullptr;
}

const char* beginAppend(FileUpdate& update, int64_t tailSize) {
    const char* failure = nullptr;
    update.handle = openExisting(update.target, ReadWrite, update.id, failure);
    if (update.handle == INVALID_HANDLE_VALUE) return failure;
    update.oldLength = handleLength(update.handle);
    if (update.oldLength < 0) {
        DWORD error = GetLastError();
        CloseHandle(update.handle);
        update.handle = INVALID_HANDLE_VALUE;
        return messageOfWin32(error);
    }
    update.oldTail = tailOf(update.handle, update.oldLength, tailSize, update.tailAt);
    return nullptr;
}

DWORD putInPlace(const FileUpdate& update) {
    if (update.existed && ReplaceFileW(update.target.c_str(), update.beside.c_str(), nullptr,
                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return ERROR_SUCCESS;
    DWORD flags = MOVEFILE_WRITE_THROUGH | (update.existed ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(update.beside.c_str(), update.target.c_str(), flags)) return ERROR_SUCCESS;
    return GetLastError();
}

}  // namespace

const char* updateBegin(FileUpdate& update, const std::wstring& target, bool append,
                        int64_t tailSize) {
    update = FileUpdate{};
    update.target = target;
    DWORD attributes = GetFileAttributesW(target.c_str());
    update.existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (update.existed && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "Bad file name";
    if (!update.existed && !isDirectory(parentOf(target))) return "Path not found";
    if (update.existed && readOnly(target)) return "Permission denied";
    return append && update.existed ? beginAppend(update, tailSize) : beginReplace(update);
}

const char* updateCommit(FileUpdate& update, int64_t end) {
    DWORD error = FlushFileBuffers(update.handle) ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_SUCCESS && update.beside.empty()) error = cutHandle(update.handle, end);
    if (error != ERROR_SUCCESS) {
        updateAbandon(update);
        return messageOfWin32(error);
    }
    CloseHandle(update.handle);
    update.handle = INVALID_HANDLE_VALUE;
    if (!update.beside.empty()) error = putInPlace(update);
    if (error != ERROR_SUCCESS) DeleteFileW(update.beside.c_str());
    return messageOfWin32(error);
}

// The appended file back at its old length with its old last bytes; a file made beside gone.
void updateAbandon(FileUpdate& update) {
    if (update.handle == INVALID_HANDLE_VALUE) return;
    if (update.beside.empty()) {
        cutHandle(update.handle, update.oldLength);
        handleWrite(update.handle, true, update.oldTail.data(), update.oldTail.size(),
                    update.tailAt);
    }
    CloseHandle(update.handle);
    update.handle = INVALID_HANDLE_VALUE;
    if (!update.beside.empty()) DeleteFileW(update.beside.c_str());
}

}  // namespace zelo
