// What the Windows tests share to handle files by wide name: a path in the platform's UTF-8
// form, and a file's bytes read or written whole, untouched by text mode.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zelo::wintest {

namespace fs = std::filesystem;

// A path as the platform's host paths are written: UTF-8 in a std::string.
inline std::string utf8(const fs::path& path) {
    std::u8string bytes = path.u8string();
    return std::string(bytes.begin(), bytes.end());
}

inline std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace zelo::wintest
