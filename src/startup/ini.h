// ZELO.INI: the look-up of the configuration file and its records (printer port, printer
// control strings, colours).
#pragma once

#include "platform/text.h"

namespace zelo {

// Finds and reads ZELO.INI; LOADOPTS calls it unless /-I was given.
void READINI();
void UNESCAPE(Text& value);

}  // namespace zelo
