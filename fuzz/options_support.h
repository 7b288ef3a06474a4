// What the fuzz targets that run LOADOPTS share: an empty drive C: as the working directory,
// where no ZELO.INI is found, and the texts and screen the options' messages are built with.
#pragma once

#include <unistd.h>

#include "document/lines.h"
#include "fuzz_support.h"
#include "platform/dosstate.h"
#include "platform/screen.h"
#include "shared/texts.h"

namespace fuzz {

inline void setUpOptionReading(const char* name) {
    const std::string& drive = scratchDirectory(name);
    zelo::dosMapping.root = drive;
    zelo::dosMapping.exePath = drive + "/zelo";
    require(::chdir(drive.c_str()) == 0, "the scratch directory can be entered");
    zelo::allocateLineIndex();
    zelo::quoteText = "\"";
    zelo::programName = "FUZZ";
    zelo::SETROWS(25);
    zelo::CLRSCRN();
}

}  // namespace fuzz
