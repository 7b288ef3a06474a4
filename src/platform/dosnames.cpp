// The DOS-name mapping: DOS paths onto the host file system and back. One drive, C:, whose
// root is dosMapping.root. A typed name reaches only the entry of that same name, exactly or
// without regard to case (an exact match first); a name that does not exist is taken in lower
// case, so "C:\TMP\OUT.TXT" reaches /tmp/out.txt. The directories ZELO took from the system
// (the working directory, the executable's) lead back from their DOS form to exactly themselves.
// A DOS name is in the display's code page and a host name in UTF-8: a typed "café" reaches
// the host's café, and the host's names come back in the code page wherever it has them.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bytes/cp437.h"
#include "platform/dos.h"

namespace zelo {

namespace {

// Every drive but C: lies below something that is not a directory, so any open, stat or
// directory look-up of it fails with "not a directory" and callers see a missing path.
const std::string NoSuchDrive = "/dev/null/";

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Letter case, in a UTF-8 name: the ASCII letters and the Latin-1 capitals, which are the
// capitals the code page has (Ç, Ü, É, Ä, Å, Æ, Ö, Ñ) and more. U+00C0 to U+00DE, bar the
// multiplication sign, are C3 80 to C3 9E; their small forms lie 20h further on. 0xC3 is a
// lead byte only, never inside another character.
std::string lowerName(std::string name) {
    constexpr auto Latin1Lead = static_cast<char>(0xC3);
    constexpr uint8_t FirstCapital = 0x80, LastCapital = 0x9E, TimesSign = 0x97;
    for (size_t i = 0; i < name.size(); ++i) {
        name[i] = lowerAscii(name[i]);
        if (name[i] != Latin1Lead || i + 1 == name.size()) continue;
        auto next = static_cast<uint8_t>(name[i + 1]);
        if (next >= FirstCapital && next <= LastCapital && next != TimesSign)
            name[++i] = static_cast<char>(next + 0x20);
    }
    return name;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && lowerName(a) == lowerName(b);
}

// The names of a DOS path, where "\" and "/" both separate them.
std::vector<std::string> splitNames(const std::string& path) {
    std::vector<std::string> names;
    std::string name;
    for (char c : path) {
        if (!isSeparator(c)) {
            name += c;
            continue;
        }
        if (!name.empty()) names.push_back(name);
        name.clear();
    }
    if (!name.empty()) names.push_back(name);
    return names;
}

bool hostEntryExists(const std::string& path) {
    struct stat st;
    return ::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry of dir that is name without regard to case; of several, the first in byte order,
// so the choice does not depend on the order the directory lists its entries in. Only the
// letter case may differ: a longer or otherwise different name is another file.
std::string entryIgnoringCase(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return "";
    std::string found;
    while (const dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        if (sameIgnoringCase(entry, name) && (found.empty() || entry < found)) found = entry;
    }
    ::closedir(d);
    return found;
}

std::string joined(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// The root of drive C: without trailing "/" unless it is the host's "/".
std::string rootDirectory() {
    std::string root = dosMapping.root;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root.empty() ? std::string(1, '/') : root;
}

// "/a/./b/../c" as its names {"a", "c"}, resolved by the text alone. Only "/" separates the
// host's names: a "\" is part of the name that holds it.
std::vector<std::string> normalNames(const std::string& absolutePath) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= absolutePath.size()) {
        size_t end = absolutePath.find('/', start);
        if (end == std::string::npos) end = absolutePath.size();
        std::string name = absolutePath.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        names.push_back(name);
    }
    return names;
}

bool startsWith(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
    if (prefix.size() > names.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (names[i] != prefix[i]) return false;
    return true;
}

std::string currentDirectory() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return "/";
    return buffer;
}

std::string parentDirectory(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? std::string(1, '/') : path.substr(0, slash);
}

// A host name the code page cannot hold keeps its own bytes: only the system's directories
// come back in DOS form, and those lead back by their whole DOS form, not name by name.
Text dosNameOf(const std::string& hostName) {
    Text name;
    if (!cp437FromUtf8(hostName, name)) name = hostName;
    for (char& c : name) c = upperAscii(c);
    return name;
}

Text dosNamesOf(const std::vector<std::string>& names, size_t from) {
    Text dos;
    for (size_t i = from; i < names.size(); ++i) dos += '\\' + dosNameOf(names[i]);
    return dos.empty() ? Text("\\") : dos;
}

// The directories whose DOS form ZELO was given by the system, the executable's first: where
// both share one DOS form, the ZELO.INI beside the program is what such a path is built for.
std::vector<std::string> systemDirectories() {
    std::vector<std::string> dirs;
    if (!dosMapping.exePath.empty()) dirs.push_back(parentDirectory(dosMapping.exePath));
    dirs.push_back(currentDirectory());
    return dirs;
}

// Where an absolute DOS path starts on the host: the system directory whose DOS form begins it
// (the longest), or else the root. What names that directory is taken off rest, so none of its
// names is looked up again, however they read in DOS form.
std::string startDirectory(std::string& rest) {
    std::string start = rootDirectory();
    size_t taken = 0;
    for (const std::string& dir : systemDirectories()) {
        Text dos = dosPathOf(dir);
        if (dos.size() <= 1 || dos.size() <= taken || rest.compare(0, dos.size(), dos) != 0)
            continue;
        if (rest.size() > dos.size() && !isSeparator(rest[dos.size()])) continue;
        start = dir;
        taken = dos.size();
    }
    rest.erase(0, taken);
    return start;
}

// One name of the host path being built, and whether it is there: below a missing name
// nothing is looked up, and names are taken in lower case.
struct HostName {
    std::string name;
    bool found;
};

std::string hostPathOf(const std::string& start, const std::vector<HostName>& names) {
    std::string path = start;
    for (const HostName& name : names) path = joined(path, name.name);
    return path;
}

// ".." takes back the name before it, as on DOS; above the start it climbs on the host, from
// the working directory or a system directory, and stays at the root.
void climb(const std::string& start, std::vector<HostName>& names) {
    if (!names.empty() && names.back().name != "..") {
        names.pop_back();
    } else if (start != rootDirectory()) {
        names.push_back({"..", true});
    }
}

void descend(const std::string& start, const std::string& dosName, std::vector<HostName>& names) {
    const std::string name = utf8FromUpperHalf(dosName);
    bool dirFound = names.empty() || names.back().found;
    std::string dir = hostPathOf(start, names);
    if (dirFound && hostEntryExists(joined(dir, name))) {
        names.push_back({name, true});
        return;
    }
    std::string match = dirFound ? entryIgnoringCase(dir.empty() ? "." : dir, name) : "";
    names.push_back({match.empty() ? lowerName(name) : match, !match.empty()});
}

}  // namespace

std::string hostPath(const Text& dosPath) {
    // DOS ends a name at its first NUL; the host would do the same, silently.
    std::string rest = dosPath.substr(0, dosPath.find('\0'));
    if (rest.size() >= 2 && rest[1] == ':') {
        if (upperAscii(rest[0]) != 'C') return NoSuchDrive + rest;
        rest.erase(0, 2);
        if (rest.empty()) return ".";
    }
    const bool absolute = !rest.empty() && isSeparator(rest[0]);
    const bool directoryOnly = !splitNames(rest).empty() && isSeparator(rest.back());
    const std::string start = absolute ? startDirectory(rest) : std::string();
    std::vector<HostName> names;
    for (const std::string& name : splitNames(rest)) {
        if (name == ".") continue;
        if (name == "..")
            climb(start, names);
        else
            descend(start, name, names);
    }
    std::string path = hostPathOf(start, names);
    if (path.empty() && !rest.empty()) path.assign(1, '.');
    // "\TMP\" names a directory only, as it does on DOS.
    if (directoryOnly) path += '/';
    return path;
}

Text dosPathOf(const std::string& host) {
    std::string absolute =
        (!host.empty() && host[0] == '/') ? host : currentDirectory() + "/" + host;
    std::vector<std::string> names = normalNames(absolute);
    std::vector<std::string> root = normalNames(dosMapping.root);
    if (startsWith(names, root)) return dosNamesOf(names, root.size());
    // The root may be reached through a symbolic link; the host names real directories.
    char real[PATH_MAX];
    if (::realpath(dosMapping.root.c_str(), real) != nullptr) {
        root = normalNames(real);
        if (startsWith(names, root)) return dosNamesOf(names, root.size());
    }
    return "";
}

}  // namespace zelo
