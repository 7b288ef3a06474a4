// The target table and the reading of an image's header against it. A row is one machine a
// copy opens on; a new target is one more row, with a reader of its format's header when
// that format is new. Only little-endian images are ZELO's: the format fixes every number
// of a copy as little-endian.
#include "format/target.h"

#include <iterator>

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

}  // namespace

const Target* targetNamed(const std::string& name) {
    for (size_t i = 0; i < targetCount; ++i)
        if (name == targets[i].name) return &targets[i];
    return nullptr;
}

const Target* targetOfImage(const Text& image) {
    for (size_t i = 0; i < targetCount; ++i)
        if (targets[i].format == ImageFormat::Elf && elfMatches(targets[i], image))
            return &targets[i];
    return nullptr;
}

bool isStaticImage(const Text& image) {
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
