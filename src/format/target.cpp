// The target table and the reading of an image's header against it. A row is one machine a
// copy opens on; a new target is one more row, with a reader of its format's header when
// that format is new. Only little-endian images are ZELO's: the format fixes every number
// of a copy as little-endian.
#include "format/target.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace zelo {

// clang-format off
const Target targets[] = {
    {"linux-x86_64", "64-bit PCs and servers running Linux (x86-64)",
     ImageFormat::Elf, 62, 2, 0},
    {"linux-aarch64", "64-bit ARM running Linux: servers, laptops, Raspberry Pi OS 64-bit",
     ImageFormat::Elf, 183, 2, 0},
    // The hard-float calling convention (EF_ARM_ABI_FLOAT_HARD), which the armhf libraries use.
    {"linux-armhf", "32-bit ARM running Linux (ARMv7, hard float): Raspberry Pi OS 32-bit",
     ImageFormat::Elf, 40, 1, 0x400},
    // IMAGE_FILE_MACHINE_AMD64, PE32+.
    {"windows-x86_64", "64-bit PCs running Windows (x86-64), in the console",
     ImageFormat::Pe, 0x8664, 2, 0},
};
// clang-format on
const size_t targetCount = sizeof targets / sizeof targets[0];

namespace {

// The places of the ELF header's fields that tell the machine.
constexpr size_t ElfClassAt = 4;
constexpr size_t ElfDataAt = 5;
constexpr uint8_t ElfLittleEndian = 1;
constexpr size_t ElfMachineAt = 18;

// What an ELF header's class sets: the width of its words and where its fields stand.
struct ElfLayout {
    size_t word;
    size_t flagsAt, phOffAt, phEntSizeAt, phNumAt;  // in the file header
};

constexpr ElfLayout Elf32Layout{4, 36, 28, 42, 44};
constexpr ElfLayout Elf64Layout{8, 48, 32, 54, 56};
// The program header that names the loader; its type is a program header's first field.
constexpr uint64_t PtInterp = 3;

// The layouts by the header's class byte: 1 is 32-bit, 2 is 64-bit.
constexpr const ElfLayout* ElfLayouts[] = {nullptr, &Elf32Layout, &Elf64Layout};

const ElfLayout* elfLayout(const Text& image) {
    if (image.size() < 64 || image.compare(0, 4, "\177ELF") != 0) return nullptr;
    if (static_cast<uint8_t>(image[ElfDataAt]) != ElfLittleEndian) return nullptr;
    uint8_t wordClass = static_cast<uint8_t>(image[ElfClassAt]);
    return wordClass < std::size(ElfLayouts) ? ElfLayouts[wordClass] : nullptr;
}

bool elfMatches(const Target& target, const Text& image) {
    const ElfLayout* layout = elfLayout(image);
    if (layout == nullptr || static_cast<uint8_t>(image[ElfClassAt]) != target.wordClass)
        return false;
    uint64_t flags = unsignedAt(image, layout->flagsAt, 4);
    return unsignedAt(image, ElfMachineAt, 2) == target.machine &&
           (flags & target.flagsNeeded) == target.flagsNeeded;
}

// ---- PE: a Windows program behind its DOS stub (the PE/COFF format)

constexpr size_t MzPeOffset = 0x3C;  // e_lfanew
constexpr size_t CoffSize = 20;
constexpr size_t CoffSectionsAt = 2, CoffOptionalSizeAt = 16;
constexpr size_t SectionEntrySize = 40;
constexpr size_t SectionVirtualSizeAt = 8, SectionAddressAt = 12, SectionRawSizeAt = 16,
                 SectionRawAt = 20;
constexpr uint64_t Pe32Magic = 0x10B, Pe32PlusMagic = 0x20B;
// The import directory's place in the optional header's data directories, by the magic.
constexpr size_t Pe32ImportAt = 104, Pe32PlusImportAt = 120;
constexpr size_t ImportEntrySize = 20, ImportNameAt = 12;
constexpr size_t MostImports = 64;

// The DLLs every Windows has: a program that imports from no other needs nothing installed.
constexpr const char* SystemDlls[] = {"kernel32.dll", "msvcrt.dll", "shell32.dll", "user32.dll",
                                      "advapi32.dll", "ntdll.dll",  "gdi32.dll"};

// Where the PE signature stands, or 0 when `image` holds no PE header.
size_t peHeaderAt(const Text& image) {
    if (image.size() < MzPeOffset + 4 || image.compare(0, 2, "MZ") != 0) return 0;
    uint64_t at = unsignedAt(image, MzPeOffset, 4);
    if (at < MzPeOffset + 4 || at > image.size() || image.size() - at < 4 + CoffSize + 2) return 0;
    return image.compare(static_cast<size_t>(at), 4, std::string("PE\0\0", 4)) == 0
               ? static_cast<size_t>(at)
               : 0;
}

uint8_t peWordClass(const Text& image, size_t peAt) {
    uint64_t magic = unsignedAt(image, peAt + 4 + CoffSize, 2);
    return magic == Pe32PlusMagic ? 2 : magic == Pe32Magic ? 1 : 0;
}

bool peMatches(const Target& target, const Text& image) {
    size_t peAt = peHeaderAt(image);
    return peAt != 0 && unsignedAt(image, peAt + 4, 2) == target.machine &&
           peWordClass(image, peAt) == target.wordClass;
}

bool formatMatches(const Target& target, const Text& image) {
    return target.format == ImageFormat::Elf ? elfMatches(target, image) : peMatches(target, image);
}

// The file offset of a relative virtual address, through the section that holds it; 0 when
// none does.
uint64_t fileOffsetOf(const Text& image, size_t tableAt, uint64_t sections, uint64_t address) {
    for (uint64_t i = 0; i < sections; ++i) {
        size_t entry = tableAt + static_cast<size_t>(i) * SectionEntrySize;
        if (entry + SectionEntrySize > image.size()) return 0;
        uint64_t start = unsignedAt(image, entry + SectionAddressAt, 4);
        uint64_t size = std::max(unsignedAt(image, entry + SectionVirtualSizeAt, 4),
                                 unsignedAt(image, entry + SectionRawSizeAt, 4));
        if (address >= start && address < start + size)
            return unsignedAt(image, entry + SectionRawAt, 4) + (address - start);
    }
    return 0;
}

bool isSystemDll(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* dll : SystemDlls)
        if (name == dll) return true;
    return false;
}

// Every DLL the import directory names is one of the system's; an import directory the file
// does not hold cannot be told static.
bool peImportsOnlySystemDlls(const Text& image) {
    size_t peAt = peHeaderAt(image);
    uint8_t wordClass = peAt == 0 ? 0 : peWordClass(image, peAt);
    if (wordClass == 0) return false;
    const size_t optionalAt = peAt + 4 + CoffSize;
    const size_t tableAt =
        optionalAt + static_cast<size_t>(unsignedAt(image, peAt + 4 + CoffOptionalSizeAt, 2));
    const uint64_t sections = unsignedAt(image, peAt + 4 + CoffSectionsAt, 2);
    const size_t importAt = optionalAt + (wordClass == 2 ? Pe32PlusImportAt : Pe32ImportAt);
    if (importAt + 8 > image.size() || tableAt > image.size()) return false;
    uint64_t imports = fileOffsetOf(image, tableAt, sections, unsignedAt(image, importAt, 4));
    if (unsignedAt(image, importAt, 4) == 0) return true;  // imports nothing at all
    for (size_t i = 0; imports != 0 && i < MostImports; ++i) {
        size_t entry = static_cast<size_t>(imports) + i * ImportEntrySize;
        if (entry + ImportEntrySize > image.size()) return false;
        uint64_t nameAddress = unsignedAt(image, entry + ImportNameAt, 4);
        if (nameAddress == 0) return true;  // the directory's closing entry
        uint64_t nameAt = fileOffsetOf(image, tableAt, sections, nameAddress);
        size_t end = nameAt == 0 ? Text::npos : image.find('\0', static_cast<size_t>(nameAt));
        if (end == Text::npos) return false;
        if (!isSystemDll(
                image.substr(static_cast<size_t>(nameAt), end - static_cast<size_t>(nameAt))))
            return false;
    }
    return false;
}

}  // namespace

const Target* targetNamed(const std::string& name) {
    for (size_t i = 0; i < targetCount; ++i)
        if (name == targets[i].name) return &targets[i];
    return nullptr;
}

const Target* targetOfImage(const Text& image) {
    for (size_t i = 0; i < targetCount; ++i)
        if (formatMatches(targets[i], image)) return &targets[i];
    return nullptr;
}

bool isStaticImage(const Text& image) {
    if (peHeaderAt(image) != 0) return peImportsOnlySystemDlls(image);
    const ElfLayout* layout = elfLayout(image);
    if (layout == nullptr) return false;
    uint64_t offset = unsignedAt(image, layout->phOffAt, layout->word);
    uint64_t entrySize = unsignedAt(image, layout->phEntSizeAt, 2);
    uint64_t count = unsignedAt(image, layout->phNumAt, 2);
    // A table the file does not hold cannot be told static.
    if (entrySize < 4 || offset > image.size() || count > (image.size() - offset) / entrySize)
        return false;
    for (uint64_t i = 0; i < count; ++i)
        if (unsignedAt(image, static_cast<size_t>(offset + i * entrySize), 4) == PtInterp)
            return false;
    return true;
}

}  // namespace zelo
