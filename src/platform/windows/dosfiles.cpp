// The DOS look-ups of drives, directories and files on Windows, whose drives are the host's
// own, each with its current directory; the program's own path; and the DOS shell, COMSPEC
// run and waited for. The look-ups never fail and never end the program; only a shell that
// cannot start does.
#include <cstdlib>

#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/terminal.h"
#include "winhost.h"

namespace zelo {

namespace {

// What DOS sees of a path: the text up to its first NUL.
Text nameBuffer(const Text& path) { return path.substr(0, path.find('\0')); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::wstring driveRoot(char letter) {
    return {static_cast<wchar_t>(upperAscii(letter)), L':', L'\\'};
}

bool driveExists(char letter) {
    return isLetter(letter) && GetDriveTypeW(driveRoot(letter).c_str()) != DRIVE_NO_ROOT_DIR;
}

bool namesMissingDrive(const Text& path) {
    return path.size() >= 2 && path[1] == ':' && !driveExists(path[0]);
}

bool isDriveOnly(const Text& path) {
    if (path.size() < 2 || path.size() > 3 || !isLetter(path[0]) || path[1] != ':') return false;
    return path.size() == 2 || isSeparator(path[2]);
}

DWORD attributesOf(const Text& dosPath) {
    return GetFileAttributesW(wideOf(hostPath(dosPath)).c_str());
}

// A regular file that opens for reading; a directory, a device or a pipe is passed over.
bool hostIsReadableFile(const std::string& host) {
    HANDLE file = CreateFileW(wideOf(host).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    bool isFile = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(file);
    return isFile;
}

// The drive's own current directory, as Windows keeps it ("D:" alone names it).
std::string driveDirectory(char letter) {
    const wchar_t drive[] = {static_cast<wchar_t>(upperAscii(letter)), L':', L'\0'};
    wchar_t full[MAX_PATH * 4];
    DWORD got = GetFullPathNameW(drive, MAX_PATH * 4, full, nullptr);
    return got == 0 || got >= MAX_PATH * 4 ? std::string() : utf8Of(full, got);
}

}  // namespace

int16_t FEXISTS(const Text& path) {
    Text name = nameBuffer(path);
    if (name.empty() || namesMissingDrive(name) || name.find_first_of("*?") != Text::npos) return 0;
    return hostIsReadableFile(hostPath(name)) ? -1 : 0;
}

bool entryExists(const Text& path) {
    Text name = nameBuffer(path);
    if (name.empty() || namesMissingDrive(name)) return false;
    return attributesOf(name) != INVALID_FILE_ATTRIBUTES;
}

void EXEPATH(Text& buffer, int16_t& length) {
    Text path = dosMapping.exePath.empty() ? Text() : dosFullPathOf(dosMapping.exePath);
    if (buffer.size() < path.size()) buffer.resize(path.size(), ' ');
    buffer.replace(0, path.size(), path);
    length = static_cast<int16_t>(path.size());
}

Text CURDRIVE() {
    std::string cwd = currentDirectoryPath();
    return Text(1, cwd.size() >= 2 && cwd[1] == ':' ? upperAscii(cwd[0]) : 'C');
}

Text CURDIR(const Text& drive) {
    if (!drive.empty() && !driveExists(drive[0])) return "";
    std::string dir = drive.empty() ? currentDirectoryPath() : driveDirectory(drive[0]);
    return dir.empty() ? Text() : dosPathOf(dir);
}

// DOS ignores a drive that does not exist; one that does becomes current at its own current
// directory.
void SETDRIVE(const Text& drive) {
    if (drive.empty() || !driveExists(drive[0])) return;
    std::string dir = driveDirectory(drive[0]);
    if (!dir.empty()) SetCurrentDirectoryW(wideOf(dir).c_str());
}

int16_t DIREXIST(const Text& path) {
    Text name = nameBuffer(path);
    if (name.empty() || name.find_first_of("?*") != Text::npos) return 0;
    if (name.size() == 1 && isSeparator(name[0])) return -1;
    if (isDriveOnly(name)) return driveExists(name[0]) ? -1 : 0;
    if (isSeparator(name.back()) || namesMissingDrive(name)) return 0;
    DWORD attributes = attributesOf(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? -1
                                                                                            : 0;
}

// ---- The DOS shell ----------------------------------------------------------------------------

namespace {

// COMSPEC names the command interpreter, as on DOS; Windows always sets it.
std::wstring shellProgram() {
    const wchar_t* comspec = _wgetenv(L"COMSPEC");
    return comspec != nullptr && *comspec != L'\0' ? comspec : L"cmd.exe";
}

// Runs the shell on ZELO's console and waits for it; the error of a failed start, 0 when it ran.
DWORD runShell(const std::wstring& program) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return GetLastError();
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ERROR_SUCCESS;
}

}  // namespace

void DOSSHELL() {
    terminalSuspend();
    DWORD error = runShell(shellProgram());
    terminalResume();
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) FATALERR("Out of memory");
    if (error != ERROR_SUCCESS) FATALERR("Illegal function call");
}

}  // namespace zelo
