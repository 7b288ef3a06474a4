// DOS device names opened as file channels: the printer (LPT1: to LPT3:, PRN:), whose bytes go
// unchanged to the spooler command `lpr`, and NUL:, which discards. A failure comes back as its
// message ("Device unavailable", "Device fault"), for the channel to report or to end with.
#pragma once

#include <signal.h>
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

// While one lives, what would end ZELO by a signal in the middle of a write is a failed write
// instead: a reader that went away (SIGPIPE, EPIPE) and a file-size limit (SIGXFSZ, EFBIG).
// The terminal is never left raw by them, and the caller reports the failure.
class WriteSignalsIgnored {
public:
    WriteSignalsIgnored();
    ~WriteSignalsIgnored();
    WriteSignalsIgnored(const WriteSignalsIgnored&) = delete;
    WriteSignalsIgnored& operator=(const WriteSignalsIgnored&) = delete;

private:
    struct sigaction savedPipe_ {};
    struct sigaction savedSize_ {};
};

// Writes all the bytes to a pipe or another stream with those signals ignored. The host's
// error of a failed write (EPIPE for a reader that went away), or 0.
int streamWrite(int fd, const char* bytes, size_t count);

// Each returns nullptr when all went well, else the failure's message.
// Starts the spooler without a shell; one that cannot be started is "Device unavailable".
const char* printerOpen(PrinterPipe& printer);
// All the bytes, unchanged; a spooler that stopped reading is "Device fault".
const char* printerWrite(PrinterPipe& printer, const char* bytes, size_t count);
// Ends the spooler's input and waits for it; a spooler that fails is "Device fault".
const char* printerClose(PrinterPipe& printer);
// Stops the spooler before it has seen the end of its input, so a print that failed halfway
// is not printed in part.
void printerCancel(PrinterPipe& printer);

}  // namespace zelo
