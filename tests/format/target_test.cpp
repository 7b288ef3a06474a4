// The target of a program image from its header: each row of the table on a header of its
// own, headers of other machines, byte orders and calling conventions, the static check on
// small ELF files, and the images this build made.
#include "format/target.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace zelo;

namespace {

void put(std::string& bytes, size_t at, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An ELF header of `wordClass` (1: 32-bit, 2: 64-bit) for `machine` with `flags`, followed by
// a program header table of the given types.
std::string elfHeader(int wordClass, uint16_t machine, uint32_t flags = 0,
                      std::initializer_list<uint32_t> segments = {1}, int byteOrder = 1) {
    bool wide = wordClass == 2;
    size_t header = wide ? 64 : 52, entry = wide ? 56 : 32, word = wide ? 8 : 4;
    std::string bytes(header + entry * segments.size(), '\0');
    bytes.replace(0, 4,
                  "\x7f"
                  "ELF");
    bytes[4] = static_cast<char>(wordClass);
    bytes[5] = static_cast<char>(byteOrder);
    put(bytes, 18, machine, 2);
    put(bytes, wide ? 32 : 28, header, word);  // program header table
    put(bytes, wide ? 48 : 36, flags, 4);
    put(bytes, wide ? 54 : 42, entry, 2);
    put(bytes, wide ? 56 : 44, segments.size(), 2);
    size_t at = header;
    for (uint32_t type : segments) {
        put(bytes, at, type, 4);
        at += entry;
    }
    return bytes + std::string(64, '\0');  // room for a header's reader that reads 64 bytes
}

// A Windows program's headers for `machine` with optional header `magic` (0x20B PE32+, 0x10B
// PE32), one section at file offset and address 0x400 holding an import directory that names
// each of `dlls`.
std::string peHeader(uint16_t machine, uint16_t magic = 0x20B,
                     std::initializer_list<const char*> dlls = {"KERNEL32.dll"}) {
    std::string bytes(0x800, '\0');
    bytes.replace(0, 2, "MZ");
    put(bytes, 0x3C, 0x80, 4);
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    put(bytes, 0x84, machine, 2);
    put(bytes, 0x86, 1, 2);    // one section
    put(bytes, 0x94, 240, 2);  // SizeOfOptionalHeader
    put(bytes, 0x98, magic, 2);
    const size_t importEntry = 0x98 + (magic == 0x20B ? 120 : 104);
    put(bytes, importEntry, 0x400, 4);
    const size_t section = 0x98 + 240;
    put(bytes, section + 8, 0x400, 4);   // VirtualSize
    put(bytes, section + 12, 0x400, 4);  // VirtualAddress
    put(bytes, section + 16, 0x400, 4);  // SizeOfRawData
    put(bytes, section + 20, 0x400, 4);  // PointerToRawData
    size_t entry = 0x400, name = 0x600;
    for (const char* dll : dlls) {
        put(bytes, entry + 12, name, 4);
        bytes.replace(name, std::string(dll).size(), dll);
        entry += 20;
        name += 32;
    }
    return bytes;
}

std::string targetOf(const std::string& image) {
    const Target* target = targetOfImage(image);
    return target == nullptr ? "none" : target->name;
}

TEST(TargetOfImage, EachHeaderNamesItsRowAndNoOther) {
    struct Case {
        const char* what;
        std::string image;
        const char* target;
    };
    const Case cases[] = {
        {"x86-64", elfHeader(2, 62), "linux-x86_64"},
        {"aarch64", elfHeader(2, 183), "linux-aarch64"},
        {"32-bit ARM, hard float", elfHeader(1, 40, 0x05000400), "linux-armhf"},
        {"32-bit ARM, soft float", elfHeader(1, 40, 0x05000200), "none"},
        {"32-bit x86", elfHeader(1, 3), "none"},
        {"x86-64 machine in a 32-bit class", elfHeader(1, 62), "none"},
        {"big-endian aarch64", elfHeader(2, 183, 0, {1}, 2), "none"},
        {"a DOS program", "MZ" + std::string(200, '\0'), "none"},
        {"a cut-off ELF header", elfHeader(2, 62).substr(0, 20), "none"},
        {"no program", std::string(200, 'x'), "none"},
        {"Windows x86-64", peHeader(0x8664), "windows-x86_64"},
        {"Windows x86-64 headers of a PE32", peHeader(0x8664, 0x10B), "none"},
        {"Windows on 32-bit x86", peHeader(0x14C, 0x10B), "none"},
        {"Windows on ARM64", peHeader(0xAA64), "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(targetOf(c.image), c.target) << c.what;
}

TEST(TargetTable, NamesAreFoundAndUnique) {
    for (size_t i = 0; i < targetCount; ++i) {
        EXPECT_EQ(targetNamed(targets[i].name), &targets[i]);
        EXPECT_STRNE(targets[i].machines, "");
    }
    EXPECT_EQ(targetNamed("linux-mips"), nullptr);
    EXPECT_EQ(targetNamed(""), nullptr);
}

TEST(IsStaticImage, AProgramInterpreterMakesItDynamic) {
    EXPECT_TRUE(isStaticImage(elfHeader(2, 62, 0, {1, 1})));
    EXPECT_TRUE(isStaticImage(elfHeader(1, 40, 0x400, {1, 2})));  // PT_DYNAMIC alone: static-pie
    EXPECT_FALSE(isStaticImage(elfHeader(2, 62, 0, {6, 3, 1})));
    EXPECT_FALSE(isStaticImage(elfHeader(1, 40, 0x400, {1, 3})));
    // A table the file does not hold tells nothing, and nothing is taken as static.
    std::string cut = elfHeader(2, 62, 0, {1, 1, 1});
    EXPECT_FALSE(isStaticImage(cut.substr(0, 64 + 56)));
    EXPECT_FALSE(isStaticImage("MZ" + std::string(200, '\0')));
    // A Windows program needs nothing installed when it imports only from the system's DLLs.
    EXPECT_TRUE(
        isStaticImage(peHeader(0x8664, 0x20B, {"KERNEL32.dll", "msvcrt.dll", "SHELL32.dll"})));
    EXPECT_FALSE(isStaticImage(peHeader(0x8664, 0x20B, {"KERNEL32.dll", "libstdc++-6.dll"})));
    EXPECT_FALSE(isStaticImage(peHeader(0x8664).substr(0, 0x500))) << "names past the file";
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TargetOfImage, TheBuiltProgramsAreOfThisMachine) {
    std::string zelo = fileBytes(ZELO_BINARY_DIR "/zelo");
    std::string tunezelo = fileBytes(ZELO_BINARY_DIR "/tunezelo");
    ASSERT_FALSE(zelo.empty()) << "zelo is not built in " ZELO_BINARY_DIR;
#if defined(__x86_64__)
    EXPECT_EQ(targetOf(zelo), "linux-x86_64");
#elif defined(__aarch64__)
    EXPECT_EQ(targetOf(zelo), "linux-aarch64");
#elif defined(__arm__)
    EXPECT_EQ(targetOf(zelo), "linux-armhf");
#endif
    EXPECT_EQ(targetOf(tunezelo), targetOf(zelo));
    // The image every copy carries is static; tunezelo, which runs where ZELO is installed,
    // links the C library. The sanitizer build's zelo links the sanitizer runtimes.
#ifndef ZELO_SANITIZED_BUILD
    EXPECT_TRUE(isStaticImage(zelo));
#endif
    EXPECT_FALSE(isStaticImage(tunezelo));
}

}  // namespace
