// What the fuzz targets share: the input as a text and taken apart into fields, the rule check
// that a broken rule turns into a crash libFuzzer keeps, and a scratch directory of the process
// for the readers that read files.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

namespace fuzz {

// A rule of the routine under test that the input broke: the rule is named, and the abort makes
// libFuzzer keep the input as a crash.
inline void require(bool holds, const char* rule) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: does not hold: %s\n", rule);
    std::abort();
}

inline std::string textOf(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Takes the bytes up to the first `separator` off the front of `rest` (all of it when there is
// none), so one input carries several fields.
inline std::string takeField(std::string_view& rest, char separator) {
    size_t end = rest.find(separator);
    std::string field(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

// The first byte of `rest`, taken off it; 0 when there is none.
inline uint8_t takeByte(std::string_view& rest) {
    if (rest.empty()) return 0;
    uint8_t byte = static_cast<uint8_t>(rest[0]);
    rest.remove_prefix(1);
    return byte;
}

// A fresh directory /tmp/zelo-fuzz-NAME-XXXXXX, made on the first call and removed with what
// it holds when the run ends normally (after a crash it stays, beside the crash's input).
inline const std::string& scratchDirectory(const char* name) {
    static std::string path;
    if (!path.empty()) return path;
    std::string pattern =
        std::filesystem::temp_directory_path().string() + "/zelo-fuzz-" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror(pattern.c_str());
        std::abort();
    }
    path = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    });
    return path;
}

inline void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(out.good(), "the scratch file could be written");
}

// The file descriptors open at the moment. The end of a run thrown out of FATALERR skips the
// closes of the code it leaves, which the end of the process would have done: a target takes
// this before each input and closes the rest after it.
inline std::set<int> openDescriptors() {
    std::set<int> open;
    DIR* dir = ::opendir("/proc/self/fd");
    require(dir != nullptr, "the open descriptors can be listed");
    while (const dirent* entry = ::readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != ::dirfd(dir)) open.insert(fd);
    }
    ::closedir(dir);
    return open;
}

inline void closeDescriptorsBut(const std::set<int>& kept) {
    for (int fd : openDescriptors())
        if (kept.count(fd) == 0) ::close(fd);
}

}  // namespace fuzz
