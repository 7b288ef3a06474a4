// The targets a program image is made for, told from the image's own header as pure bytes:
// the target table (one row per machine a copy opens on), which row an image belongs to, and
// whether it is static, so that it needs nothing of the machine it lands on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bytes/bytes.h"

namespace zelo {

// How an image's header is laid out, and so where its machine is named.
enum class ImageFormat { Elf, Pe };

struct Target {
    const char* name;      // as tunezelo's --target names it: "linux-x86_64"
    const char* machines;  // what a copy of this target opens on, in a user's words
    ImageFormat format;
    uint16_t machine;      // the header's machine field (ELF e_machine, the PE COFF Machine)
    uint8_t wordClass;     // 1 for 32-bit images, 2 for 64-bit ones (ELF class, PE32 / PE32+)
    uint32_t flagsNeeded;  // bits the header's flags must carry (ELF e_flags), 0 for none
};

extern const Target targets[];
extern const size_t targetCount;

// The row of that name, or nullptr.
const Target* targetNamed(const std::string& name);

// The row whose header `image` (the file's first bytes, at least 64 of them for an ELF
// image, up to its optional header's magic for a PE image) carries, or nullptr for a file of
// no target: another machine, another byte order, or no program at all.
const Target* targetOfImage(const Text& image);

// Whether the whole image `image` runs with nothing of the machine it lands on: an ELF image
// that names no program interpreter (no loader, and so no shared libraries); a PE image that
// imports from no DLL but those every Windows has.
bool isStaticImage(const Text& image);

}  // namespace zelo
