// File channels 1 to 255: DOS names mapped onto the host file system, devices, buffered
// reads, the line reading rules of text input and the append rule. Every failure of the
// channel operations ends the program through FATALERR with the message of its kind; the
// output operations below hand it back instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text.h"

namespace zelo {

// BinaryReadOnly reads bytes as BinaryShared does, but from a file that must exist: it is
// never created, and never opened for writing (the running copy's own file).
enum class ChannelMode { Input, Output, Append, Binary, BinaryShared, BinaryReadOnly };

constexpr int16_t MaxChannel = 255;

int16_t FREEFNUM();
void FOPEN(const Text& name, int32_t channel, ChannelMode mode);
void FCLOSE(int32_t channel);
void FCLOSE();
void FSEEK(int32_t channel, int32_t position);
int32_t FSIZE(int32_t channel);
// Whether the channel is open on a regular file: not a device, a FIFO or another stream.
bool channelIsRegularFile(int32_t channel);
// The position the next read or write of the channel uses, from 1.
int32_t channelPosition(int32_t channel);
Text FGETN(int32_t channel, int32_t count);
// Up to `count` bytes from the channel's position into `into`, with no text's limit on the
// count, read straight from the file when that many are asked; the count read, fewer only at
// the end of the file. For the readers that fetch document text in bulk.
size_t channelReadInto(int32_t channel, char* into, size_t count);
void FGETAT(int32_t channel, int32_t position, Text& text);
Text FGETLINE(int32_t channel);
int16_t FATEND(int32_t channel);
void FWRITE(int32_t channel, const Text& text, bool lineEnd);

// Output that a failure does not end: the copy and the print reach their destination through
// these. Each gives the failure's message, empty when all went well, and a destination that
// failed is left as it was found: an appended file at its old length and bytes, a replaced
// file untouched, a new file gone. A file is written only when it is a regular file or a new
// one, and no step waits on anything; devices are those of FOPEN.
Text outputOpen(const Text& name, int32_t channel, ChannelMode mode);
Text outputWrite(int32_t channel, const Text& bytes);
// Closes the output. With no failure so far, what was written is put in place (the file takes
// its name, the spooler prints) and the close's own failure, if any, comes back; after a
// failure the destination is left as it was found and that failure comes back.
Text outputFinish(int32_t channel, const Text& failure);

// A host file named by its host path, as the shell gave it, outside the channels and the DOS
// names: the file that the plain program is asked to show.
struct HostFile {
    Text bytes;
    Text modified;        // "MM/DD/YY HH:MM": the file's modification time
    std::string failure;  // why it cannot be read ("No such file or directory", ...); "" when read
};

// Whether `path` names something that exists and is no directory.
bool isHostFile(const std::string& path);

// The last component of a host path, the file's own name: after the last "/" on Linux, after
// the last "\\", "/" or drive colon on Windows.
std::string hostFileName(const std::string& path);

// Reads a regular file whole, but no more than `most` bytes (a caller sees a longer file as
// most + 1 bytes). Anything else is refused without waiting: a FIFO or a device could keep
// the viewer waiting with the terminal in raw mode, or never end.
HostFile readHostFile(const std::string& path, size_t most);

// Reads standard input (a pipe, or a file given with <) to its end, but no more than `most`
// bytes; `modified` is the file's modification time when it is one, else the time now.
HostFile readStandardInput(size_t most);

// The document being viewed, held in memory with no channel open on it, is kept from every
// output (a copy, a print file) as an open channel's file is: whatever name reaches it,
// "File already open". Standard input counts only when it is a regular file (zelo < FILE).
// False when the file cannot be looked at (it cannot be read either, then).
bool protectHostFile(const std::string& path);
void protectStandardInput();

// The input as it is, byte for byte, to standard output, as cat copies it: the plain program
// with no screen to show it on. Each failure is the host's reason, "" when none; a reader of
// standard output that went away ends the copy without one.
struct PassedThrough {
    std::string readFailure;
    std::string writeFailure;
};
PassedThrough passHostFileThrough(const std::string& path);
PassedThrough passStandardInputThrough();

// How a line of this host's text files ends: a copy to a file and the lines written to an
// output that is no terminal end each line so ("\n" on Linux, "\r\n" on Windows).
extern const char* const hostLineEnd;

}  // namespace zelo
