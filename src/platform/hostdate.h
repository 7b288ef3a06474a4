// A file's time as the binder writes it into a copy's date slot, on Linux: the host files
// that the plain program reads whole (files.cpp) and block by block (hostinput.cpp) date it
// alike. The Windows twins date a FILETIME instead (winhost.h).
#pragma once

#include <ctime>

#include "platform/text.h"

namespace zelo {

// "MM/DD/YY HH:MM" in local time; "" when the time cannot be shown.
Text dateText(time_t when);

}  // namespace zelo
