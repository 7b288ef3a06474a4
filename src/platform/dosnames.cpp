// The DOS-name mapping: DOS paths onto the host file system and back. One drive, C:, whose
// root is dosMapping.root; names are matched without regard to case, an exact match first, and
// a name that does not exist is taken in lower case, so "C:\TMP\OUT.TXT" reaches /tmp/out.txt.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace zelo {

namespace {

// Every drive but C: lies below something that is not a directory, so any open, stat or
// directory look-up of it fails with "not a directory" and callers see a missing path.
const std::string NoSuchDrive = "/dev/null/";

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lowerName(std::string name) {
    for (char& c : name) c = lowerAscii(c);
    return name;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::vector<std::string> splitNames(const std::string& path) {
    std::vector<std::string> names;
    std::string name;
    for (char c : path) {
        if (!isSeparator(c)) { name += c; continue; }
        if (!name.empty()) names.push_back(name);
        name.clear();
    }
    if (!name.empty()) names.push_back(name);
    return names;
}

bool entryExists(const std::string& path) {
    struct stat st;
    return ::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry of dir that is name without regard to case; of several, the first in byte order,
// so the choice does not depend on the order the directory lists its entries in.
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

// The 8.3 form DOS names take: the base before the first "." cut to 8, the extension after it
// cut to 3.
std::string shortName(const std::string& entry) {
    size_t dot = entry.find('.');
    if (dot == std::string::npos) return entry.substr(0, 8);
    return entry.substr(0, std::min<size_t>(dot, 8)) + "." + entry.substr(dot + 1, 3);
}

// The one entry of dir with a longer name whose 8.3 form is name, so that a DOS name cut to
// 8.3 still reaches the host's long name (VERYLONG.TEX is verylongname.text). Several such
// entries name none of them: a new name is then taken rather than another file.
std::string entryByShortName(const std::string& dir, const std::string& name) {
    if (shortName(name) != name) return "";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return "";
    std::string found;
    int matches = 0;
    while (const dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        if (entry.size() > name.size() && sameIgnoringCase(shortName(entry), name)) {
            found = entry;
            ++matches;
        }
    }
    ::closedir(d);
    return matches == 1 ? found : "";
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

// "/a/./b/../c" as its names {"a", "c"}, resolved by the text alone.
std::vector<std::string> normalNames(const std::string& absolutePath) {
    std::vector<std::string> names;
    for (const std::string& name : splitNames(absolutePath)) {
        if (name == ".") continue;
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

Text dosNamesOf(const std::vector<std::string>& names, size_t from) {
    Text dos;
    for (size_t i = from; i < names.size(); ++i) {
        dos += '\\';
        for (char c : names[i]) dos += upperAscii(c);
    }
    return dos.empty() ? Text("\\") : dos;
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
    std::string path = absolute ? rootDirectory() : std::string();
    bool dirExists = true;
    const std::vector<std::string> names = splitNames(rest);
    for (const std::string& name : names) {
        std::string dir = path.empty() ? "." : path;
        std::string chosen = name;
        if (name != "." && name != "..") {
            if (!dirExists || !entryExists(joined(path, name))) {
                std::string match = dirExists ? entryIgnoringCase(dir, name) : "";
                if (match.empty() && dirExists) match = entryByShortName(dir, name);
                chosen = match.empty() ? lowerName(name) : match;
                dirExists = !match.empty();
            }
        }
        path = joined(path, chosen);
    }
    // "\TMP\" names a directory only, as it does on DOS.
    if (!names.empty() && isSeparator(rest.back())) path += '/';
    return path;
}

Text dosPathOf(const std::string& host) {
    std::string absolute = (!host.empty() && host[0] == '/') ? host : currentDirectory() + "/" + host;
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
