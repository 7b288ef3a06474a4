// The DOS-name mapping on Windows, where DOS names are the host's own: drive letters, a current
// directory per drive, "\" (and "/") between names, no regard to letter case. A DOS name is in
// the display's code page and a host name in UTF-16: a typed "café" reaches the host's café.
// The directories ZELO took from the system (the working directory, the program's) lead back
// from their DOS form to exactly themselves, whatever their names hold ("C:\Users\Дмитрий");
// a typed name reaches only the entry of that long name, never one whose 8.3 short name it is.
#include <string>
#include <vector>

#include "bytes/cp437.h"
#include "platform/dos.h"
#include "winhost.h"

namespace zelo {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

Text upperAsciiText(Text text) {
    for (char& c : text) c = upperAscii(c);
    return text;
}

// A path that no Win32 call opens or finds: what a typed short name leads to.
const std::string Unreachable = "\\\\?\\<refused>";

std::wstring fullPathOf(const std::wstring& path) {
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    DWORD got = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    full.resize(got < needed ? got : 0);
    return full.empty() ? path : full;
}

// The long form of an existing path; a path that does not exist stays as it is.
std::wstring longPathOf(const std::wstring& path) {
    DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0) return path;
    std::wstring longPath(needed, L'\0');
    DWORD got = GetLongPathNameW(path.c_str(), longPath.data(), needed);
    longPath.resize(got < needed ? got : 0);
    return longPath.empty() ? path : longPath;
}

// Where the names of a full path begin: after "X:\" or after "\\server\share\".
size_t namesStart(const std::wstring& full) {
    if (full.size() >= 3 && full[1] == L':') return 3;
    if (full.compare(0, 2, L"\\\\") != 0) return 0;
    size_t server = full.find(L'\\', 2);
    size_t share = server == std::wstring::npos ? server : full.find(L'\\', server + 1);
    return share == std::wstring::npos ? full.size() : share + 1;
}

// Whether every existing name of the full path is there by its long name.
bool reachedByLongNames(const std::wstring& full) {
    size_t at = namesStart(full);
    while (at < full.size()) {
        size_t end = full.find(L'\\', at);
        if (end == std::wstring::npos) end = full.size();
        std::wstring name = full.substr(at, end - at);
        if (!name.empty() && name.find_first_of(L"*?") == std::wstring::npos) {
            WIN32_FIND_DATAW found{};
            HANDLE search = FindFirstFileW(full.substr(0, end).c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) return true;  // nothing there: taken as typed
            FindClose(search);
            if (CompareStringOrdinal(found.cFileName, -1, name.c_str(),
                                     static_cast<int>(name.size()), TRUE) != CSTR_EQUAL)
                return false;
        }
        at = end + 1;
    }
    return true;
}

// The directories whose DOS form ZELO was given by the system, the program's first.
std::vector<std::string> systemDirectories() {
    std::vector<std::string> dirs;
    std::string program = moduleFilePath();
    size_t slash = program.rfind('\\');
    if (slash != std::string::npos) dirs.push_back(program.substr(0, slash));
    dirs.push_back(currentDirectoryPath());
    return dirs;
}

// The system directory whose DOS form (with its drive) begins the path, the longest; what
// names it is taken off `rest`.
std::string startDirectory(Text& rest) {
    std::string start;
    size_t taken = 0;
    const Text upper = upperAsciiText(rest);
    for (const std::string& dir : systemDirectories()) {
        Text dos = dosFullPathOf(dir);
        if (dos.size() <= 3 || dos.size() <= taken || upper.compare(0, dos.size(), dos) != 0)
            continue;
        if (rest.size() > dos.size() && !isSeparator(rest[dos.size()])) continue;
        start = dir;
        taken = dos.size();
    }
    rest.erase(0, taken);
    return start;
}

// A DOS name's characters for the host: "/" is "\", an upper-half byte its glyph.
std::string hostNamesOf(const Text& dos) {
    Text slashes = dos;
    for (char& c : slashes)
        if (c == '/') c = '\\';
    return utf8FromUpperHalf(slashes);
}

// A host name the code page cannot hold keeps its own bytes, as on Linux.
Text dosNameOf(const std::string& hostName) {
    Text name;
    if (!cp437FromUtf8(hostName, name)) name = hostName;
    return upperAsciiText(name);
}

}  // namespace

std::string hostPath(const Text& dosPath) {
    Text rest = dosPath.substr(0, dosPath.find('\0'));
    // A drive of its own ("D:") is that drive's current directory, as on DOS.
    std::string start = rest.size() >= 3 && rest[1] == ':' ? startDirectory(rest) : std::string();
    std::string path = start + hostNamesOf(rest);
    if (path.empty()) return ".";
    if (!reachedByLongNames(fullPathOf(wideOf(path)))) return Unreachable;
    return path;
}

Text dosPathOf(const std::string& host) {
    std::wstring full = longPathOf(fullPathOf(wideOf(host.empty() ? "." : host)));
    size_t at = namesStart(full);
    std::string names = utf8Of(full.substr(at));
    Text dos;
    size_t from = 0;
    while (from < names.size()) {
        size_t end = names.find('\\', from);
        if (end == std::string::npos) end = names.size();
        if (end > from) dos += '\\' + dosNameOf(names.substr(from, end - from));
        from = end + 1;
    }
    return dos.empty() ? Text("\\") : dos;
}

Text dosFullPathOf(const std::string& host) {
    std::wstring full = fullPathOf(wideOf(host.empty() ? "." : host));
    Text drive = full.size() >= 2 && full[1] == L':'
                     ? Text{upperAscii(static_cast<char>(full[0])), ':'}
                     : Text();
    return drive + dosPathOf(host);
}

}  // namespace zelo
