// DOS device names on Windows: LPT1: to LPT3: and PRN: are the Windows devices of those names,
// NUL: discards. The Windows twin of devices.h, for files.cpp.
#pragma once

#include <windows.h>

#include "platform/text.h"

namespace zelo {

enum class DeviceKind { NotDevice, Printer, Null, Unknown };

// What a channel name names: a name ending in ":", optionally followed by "BIN", is a device
// (without regard to case); a single letter before the ":" is a drive. `device` gets the
// device's own name ("LPT1").
DeviceKind deviceKindOf(const Text& name, Text& device);

// Opens the printer port for writing; nullptr, or "Device unavailable" when there is none.
const char* printerOpen(const Text& device, HANDLE& handle);

}  // namespace zelo
