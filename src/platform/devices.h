// DOS device names opened as file channels: the printer (LPT1: to LPT3:, PRN:), whose bytes go
// unchanged to the spooler command `lpr`, and NUL:, which discards. Failures end the program
// through FATALERR ("Device unavailable", "Device fault").
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/text.h"

namespace zelo {

enum class DeviceKind { NotDevice, Printer, Null, Unknown };

// What a channel name names: a name ending in ":", optionally followed by "BIN", is a device
// (without regard to case). A single letter before the ":" is a drive, not a device.
DeviceKind deviceKindOf(const Text& name);

// The spooler run for the printer, found on PATH.
constexpr const char* SpoolerCommand = "lpr";

// A running spooler and the pipe that feeds its standard input.
struct PrinterPipe {
    int fd = -1;
    pid_t pid = -1;
};

// Writes all the bytes to a pipe or another stream with SIGPIPE ignored meanwhile, so that a
// reader that went away is a failed write, not the end of ZELO with the terminal left raw.
// The host's error of a failed write (EPIPE for a reader that went away), or 0.
int streamWrite(int fd, const char* bytes, size_t count);

// Starts the spooler without a shell; one that cannot be started is "Device unavailable".
PrinterPipe printerOpen();
// All the bytes, unchanged; a spooler that stopped reading is "Device fault".
void printerWrite(PrinterPipe& printer, const char* bytes, size_t count);
// Ends the spooler's input and waits for it; a spooler that fails is "Device fault".
void printerClose(PrinterPipe& printer);

}  // namespace zelo
