// Host paths on Windows: UTF-8 inside the platform, UTF-16 at every Win32 call, never an 8.3
// short name; and the DOS program's words for the errors of the Win32 calls.
#include "winhost.h"

#include <cstdio>
#include <vector>

namespace zelo {

// The first call only measures and the second converts. The byte count is passed, so no terminator
// is counted or written. Empty text returns early because the API treats a length of 0 as an
// error.
std::wstring wideOf(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int have = static_cast<int>(utf8.size());
    int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), have, nullptr, 0);
    std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), have, wide.data(), count);
    return wide;
}

// Takes a count, so `wide` needs no terminator and can be the filled part of a larger buffer. It
// measures and then converts, as wideOf does.
std::string utf8Of(const wchar_t* wide, size_t count) {
    if (count == 0) return std::string();
    const int have = static_cast<int>(count);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, have, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, have, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::string utf8Of(const std::wstring& wide) { return utf8Of(wide.data(), wide.size()); }

std::string currentDirectoryPath() {
    // Asked with no buffer, the call returns the size including the terminator, or 0 on failure;
    // the extra element below keeps the buffer from being empty even then.
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> buffer(needed + 1);
    DWORD got = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    // On success `got` leaves out the terminator and is below the buffer's size. If the directory
    // became a longer one between the calls, `got` is the size needed instead, and the result is
    // empty rather than unfinished text.
    return got == 0 || got >= buffer.size() ? std::string() : utf8Of(buffer.data(), got);
}

// The buffer grows until the whole path fits: a cut path would name another file.
std::string moduleFilePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0) return std::string();
        // A path that does not fit is cut and the call returns the buffer's full size, so only a
        // smaller result is complete. The sizes tried double from MAX_PATH: 260, 520, 1040.
        if (got < buffer.size()) return utf8Of(buffer.data(), got);
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

struct ErrorMessage {
    DWORD error;
    const char* message;
};

// clang-format off
const ErrorMessage win32Messages[] = {
    {ERROR_FILE_NOT_FOUND, "Path not found"},     {ERROR_PATH_NOT_FOUND, "Path not found"},
    {ERROR_INVALID_DRIVE, "Path not found"},      {ERROR_BAD_NETPATH, "Path not found"},
    {ERROR_ACCESS_DENIED, "Permission denied"},   {ERROR_WRITE_PROTECT, "Permission denied"},
    {ERROR_SHARING_VIOLATION, "Permission denied"}, {ERROR_LOCK_VIOLATION, "Permission denied"},
    {ERROR_DISK_FULL, "Disk full"},               {ERROR_HANDLE_DISK_FULL, "Disk full"},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files"}, {ERROR_FILENAME_EXCED_RANGE, "Bad file name"},
    {ERROR_INVALID_NAME, "Bad file name"},        {ERROR_DIRECTORY, "Bad file name"},
    {ERROR_BAD_PATHNAME, "Bad file name"},        {ERROR_NOT_READY, "Device unavailable"},
    {ERROR_DEV_NOT_EXIST, "Device unavailable"},  {ERROR_NOT_ENOUGH_MEMORY, "Out of memory"},
    {ERROR_OUTOFMEMORY, "Out of memory"},         {ERROR_INVALID_HANDLE, "Bad file mode"},
};
// clang-format on

}  // namespace

// Gives nullptr for ERROR_SUCCESS, so a caller can pass on the result as "no failure". Several
// codes share one message, and a code outside the table becomes "Device I/O error". The texts are
// literals, so nobody frees them.
const char* messageOfWin32(DWORD error) {
    if (error == ERROR_SUCCESS) return nullptr;
    for (const ErrorMessage& known : win32Messages)
        if (known.error == error) return known.message;
    return "Device I/O error";
}

std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the call stores a pointer to memory of its own in `text`, hence the
    // cast of its address and the LocalFree below. IGNORE_INSERTS leaves marks such as %1 alone,
    // as there are no arguments to fill them.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? utf8Of(text, length) : "error " + std::to_string(error);
    if (text != nullptr) LocalFree(text);
    // Strips from the back until another character stands last: "Access is denied." with its CR LF
    // loses three characters.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message;
}

// Gives an empty text when either conversion fails.
Text dateText(const FILETIME& when) {
    FILETIME local{};
    SYSTEMTIME time{};
    if (!FileTimeToLocalFileTime(&when, &local) || !FileTimeToSystemTime(&local, &time)) return "";
    char text[32];
    // Two digits a field make 14 characters, such as "07/04/24 09:05"; the year keeps only its
    // last two digits, so 2024 becomes 24.
    std::snprintf(text, sizeof text, "%02u/%02u/%02u %02u:%02u", time.wMonth, time.wDay,
                  time.wYear % 100, time.wHour, time.wMinute);
    return text;
}

Text dateNow() {
    FILETIME now{};
    // This time is in UTC, like a file's, so dateText's shift to local time is right for both.
    GetSystemTimeAsFileTime(&now);
    return dateText(now);
}

}  // namespace zelo
