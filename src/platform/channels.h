// The channel contract that every host shares (channels.cpp): the table of channels, their
// modes, the read buffer, the line reading rules, the append mark and the FOPEN family itself.
// Each host's files.cpp holds what only it can do, over its own handles: the operations
// declared below, and the HostChannel that a channel carries for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace zelo {

// A failure's message; nullptr when all went well.
using ChannelFailure = const char*;

// A Stream is a file the host cannot seek (a pipe, a terminal): read and written in order.
enum class ChannelKind { File, Stream, Printer, Null };

// What the host keeps of an open channel: its handle, the file's identity, an output's update.
struct HostChannel;

struct Channel {
    Channel();
    ~Channel();
    Channel(Channel&&) noexcept;
    Channel& operator=(Channel&&) noexcept;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool open = false;
    ChannelMode mode = ChannelMode::Input;
    ChannelKind kind = ChannelKind::File;
    bool regular = false;      // a regular file, which can be cut to a length
    int64_t position = 1;      // the byte the next read or write uses, from 1
    std::vector<char> buffer;  // read buffer, allocated on the first read
    int64_t bufferStart = 0;   // file offset (from 0) of buffer[0]
    size_t bufferLength = 0;
    std::unique_ptr<HostChannel> host;  // set by the host whenever the channel is open
};

// Every channel, [0] unused: a host looks through them for a file open elsewhere.
extern Channel channels[MaxChannel + 1];

constexpr int CtrlZ = 0x1A;

inline bool isWriting(ChannelMode mode) {
    return mode == ChannelMode::Output || mode == ChannelMode::Append;
}

// Writing goes on at the first end-of-file mark among a file's last bytes (`tail`, from
// offset tailAt), or after its last byte.
int64_t markOrEnd(const std::string& tail, int64_t tailAt, int64_t size);

// Empties the channel for a host's open and marks it open in MODE as KIND; the host then
// gives it its HostChannel.
void channelOpened(Channel& channel, ChannelMode mode, ChannelKind kind);

// ---- what each host's files.cpp does

// Up to `count` bytes at `offset` (a stream reads in order); 0 at the end. A failure ends the
// program through FATALERR.
size_t hostRead(const Channel& channel, char* into, size_t count, int64_t offset);
// The channel's size in bytes, 0 for a device; a failure ends the program.
int64_t hostSize(const Channel& channel);
// All of `bytes` at the channel's position (in order for a stream, to the printer, nowhere
// for the null device).
ChannelFailure hostWrite(Channel& channel, const std::string& bytes);
// Whether the name is one of the DOS devices rather than a file.
bool isDeviceName(const Text& name);
// Opens the device named into the free channel.
ChannelFailure openHostDevice(Channel& channel, const Text& name, ChannelMode mode);
// Opens the file named (no wildcards in it) into the free channel in any mode; a failure ends
// the program through FATALERR.
void openHostFile(Channel& channel, const Text& name, ChannelMode mode);
// Opens an output's file (no wildcards in its name), so that it lands whole or not at all.
ChannelFailure openHostOutputFile(Channel& channel, const Text& name, ChannelMode mode);
// Closes a channel already taken out of the table: an output's file is put in place, the
// spooler prints.
ChannelFailure closeHost(Channel& closing);
// Closes a channel already taken out of the table, leaving its destination as it was found.
void abandonHost(Channel& closing);

}  // namespace zelo
