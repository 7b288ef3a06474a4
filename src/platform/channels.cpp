// File channels 1 to 255, the part every host shares. Positions are 1-based; reads go through
// one buffer per channel (dropped by seeks and writes), writes go straight to the file so a
// fatal error loses nothing already written. The channel operations end the program through
// FATALERR on a failure; the output operations hand it to their caller. The host's own work
// (its handles, its opens, its reads and writes) is its files.cpp's (channels.h).
#include "platform/channels.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/fatal.h"

namespace zelo {

Channel channels[MaxChannel + 1];

int64_t markOrEnd(const std::string& tail, int64_t tailAt, int64_t size) {
    size_t mark = tail.find(static_cast<char>(CtrlZ));
    return mark == std::string::npos ? size : tailAt + static_cast<int64_t>(mark);
}

void channelOpened(Channel& channel, ChannelMode mode, ChannelKind kind) {
    channel = Channel{};
    channel.open = true;
    channel.mode = mode;
    channel.kind = kind;
}

namespace {

constexpr size_t ReadBufferSize = size_t{64} * 1024;
// A read at least this large goes straight into the caller's text, past the buffer.
constexpr size_t DirectReadSize = size_t{16} * 1024;

void orFatal(ChannelFailure failure) {
    if (failure != nullptr) FATALERR(failure);
}

Text failureText(ChannelFailure failure) { return failure == nullptr ? Text() : Text(failure); }

Channel& channelSlot(int32_t number) {
    if (number < 1 || number > MaxChannel) FATALERR("Bad file name or number");
    return channels[number];
}

Channel& openChannel(int32_t number) {
    Channel& channel = channelSlot(number);
    if (!channel.open) FATALERR("Bad file name or number");
    return channel;
}

Channel& channelIn(int32_t number, std::initializer_list<ChannelMode> modes) {
    Channel& channel = openChannel(number);
    if (std::find(modes.begin(), modes.end(), channel.mode) == modes.end())
        FATALERR("Bad file mode");
    return channel;
}

bool isBinary(ChannelMode mode) {
    return mode == ChannelMode::Binary || mode == ChannelMode::BinaryShared ||
           mode == ChannelMode::BinaryReadOnly;
}

// A device has nothing to read: the printer is only ever written, the null device is empty.
bool readsNothing(const Channel& channel) {
    return channel.kind == ChannelKind::Null || channel.kind == ChannelKind::Printer;
}

// ---- reading

bool positionBuffered(const Channel& channel) {
    int64_t offset = channel.position - 1;
    return offset >= channel.bufferStart &&
           offset < channel.bufferStart + static_cast<int64_t>(channel.bufferLength);
}

// Makes the buffer hold the byte at the position; false at the end of the file.
bool bufferFill(Channel& channel) {
    if (positionBuffered(channel)) return true;
    if (readsNothing(channel)) return false;
    channel.buffer.resize(ReadBufferSize);
    channel.bufferStart = channel.position - 1;
    channel.bufferLength =
        hostRead(channel, channel.buffer.data(), ReadBufferSize, channel.bufferStart);
    return channel.bufferLength > 0;
}

void bufferDrop(Channel& channel) { channel.bufferLength = 0; }

// The byte at the position, without taking it; -1 at the end of the file.
int peekByte(Channel& channel) {
    if (!bufferFill(channel)) return -1;
    // A filled buffer holds the position, so the offset into it fits any word size.
    size_t at = static_cast<size_t>(channel.position - 1 - channel.bufferStart);
    return static_cast<unsigned char>(channel.buffer[at]);
}

size_t readDirect(Channel& channel, char* into, size_t count) {
    if (readsNothing(channel)) return 0;
    size_t done = 0;
    while (done < count) {
        size_t n = hostRead(channel, into + done, count - done, channel.position - 1);
        if (n == 0) break;
        bool shortRead = n < count - done;
        done += n;
        channel.position += static_cast<int64_t>(n);
        // A regular file gives less than asked only at its end: asking again would only
        // read nothing.
        if (shortRead && channel.regular) break;
    }
    return done;
}

// Up to count bytes from the position; fewer at the end of the file.
size_t readBytes(Channel& channel, char* into, size_t count) {
    size_t done = 0;
    while (done < count) {
        if (count - done >= DirectReadSize && !positionBuffered(channel))
            return done + readDirect(channel, into + done, count - done);
        if (!bufferFill(channel)) break;
        size_t offset = static_cast<size_t>(channel.position - 1 - channel.bufferStart);
        size_t n = std::min(count - done, channel.bufferLength - offset);
        std::memcpy(into + done, channel.buffer.data() + offset, n);
        done += n;
        channel.position += static_cast<int64_t>(n);
    }
    return done;
}

// ---- writing

ChannelFailure writeBytes(Channel& channel, const std::string& bytes) {
    if (ChannelFailure failure = hostWrite(channel, bytes)) return failure;
    channel.position += static_cast<int64_t>(bytes.size());
    bufferDrop(channel);
    return nullptr;
}

// ---- opening and closing

// The name after the last separator (or drive) of a DOS path.
Text lastName(const Text& name) {
    size_t separator = name.find_last_of("\\/:");
    return separator == Text::npos ? name : name.substr(separator + 1);
}

// DOS refuses wildcards in a name to open; the host would make a file called "*.*". The
// directories before it may hold any character: the system may have named them so.
bool badFileName(const Text& name) {
    return name.empty() || lastName(name).find_first_of("*?") != Text::npos;
}

// The channel leaves the table before the host closes it, so that a failure of the close
// finds the slot free.
ChannelFailure closeChannel(Channel& channel) {
    if (!channel.open) return nullptr;
    Channel closing = std::move(channel);
    channel = Channel{};
    return closeHost(closing);
}

void abandonChannel(Channel& channel) {
    if (!channel.open) return;
    Channel closing = std::move(channel);
    channel = Channel{};
    abandonHost(closing);
}

}  // namespace

int16_t FREEFNUM() {
    for (int16_t number = 1; number <= MaxChannel; ++number)
        if (!channels[number].open) return number;
    FATALERR("Too many files");
}

void FOPEN(const Text& name, int32_t channel, ChannelMode mode) {
    Channel& slot = channelSlot(channel);
    if (slot.open) FATALERR("File already open");
    if (isDeviceName(name)) {
        orFatal(openHostDevice(slot, name, mode));
        return;
    }
    if (badFileName(name)) FATALERR("Bad file name");
    openHostFile(slot, name, mode);
}

void FCLOSE(int32_t channel) { orFatal(closeChannel(channelSlot(channel))); }

void FCLOSE() {
    for (int number = 1; number <= MaxChannel; ++number) orFatal(closeChannel(channels[number]));
}

void FSEEK(int32_t channel, int32_t position) {
    Channel& open = openChannel(channel);
    if (position < 1) FATALERR("Bad record number");
    open.position = position;
    bufferDrop(open);
}

int32_t FSIZE(int32_t channel) {
    int64_t size = hostSize(openChannel(channel));
    return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

bool channelIsRegularFile(int32_t channel) {
    const Channel& open = openChannel(channel);
    return open.kind == ChannelKind::File && open.regular;
}

int32_t channelPosition(int32_t channel) {
    return static_cast<int32_t>(std::min<int64_t>(openChannel(channel).position, INT32_MAX));
}

Text FGETN(int32_t channel, int32_t count) {
    Channel& open = channelIn(
        channel, {ChannelMode::Binary, ChannelMode::BinaryShared, ChannelMode::BinaryReadOnly});
    if (count < 0 || count > MaxTextLength) FATALERR("Illegal function call");
    Text bytes(static_cast<size_t>(count), '\0');
    bytes.resize(readBytes(open, bytes.data(), bytes.size()));
    return bytes;
}

size_t channelReadInto(int32_t channel, char* into, size_t count) {
    Channel& open = channelIn(
        channel, {ChannelMode::Binary, ChannelMode::BinaryShared, ChannelMode::BinaryReadOnly});
    return readBytes(open, into, count);
}

void FGETAT(int32_t channel, int32_t position, Text& text) {
    Channel& open = channelIn(
        channel, {ChannelMode::Binary, ChannelMode::BinaryShared, ChannelMode::BinaryReadOnly});
    if (position < 1) FATALERR("Bad record number");
    open.position = position;
    bufferDrop(open);
    readBytes(open, text.data(), text.size());
}

Text FGETLINE(int32_t channel) {
    Channel& open = channelIn(channel, {ChannelMode::Input});
    if (FATEND(channel)) FATALERR("Input past end of file");
    Text line;
    bool afterLineFeed = false;  // a CR right after a LF that stays in the line stays too
    for (;;) {
        int byte = peekByte(open);
        if (byte < 0 || byte == CtrlZ) return line;
        if (byte == '\r' && !afterLineFeed) {
            ++open.position;
            if (peekByte(open) == '\n') ++open.position;
            return line;
        }
        // A longer line goes on as the next one: nothing of the file is lost.
        if (line.size() == static_cast<size_t>(MaxTextLength)) return line;
        ++open.position;
        if (byte == 0) continue;
        afterLineFeed = byte == '\n';
        line += static_cast<char>(byte);
    }
}

int16_t FATEND(int32_t channel) {
    Channel& open = openChannel(channel);
    if (isWriting(open.mode)) FATALERR("Bad file mode");
    if (isBinary(open.mode)) return open.position > hostSize(open) ? -1 : 0;
    int byte = peekByte(open);
    return (byte < 0 || byte == CtrlZ) ? -1 : 0;
}

void FWRITE(int32_t channel, const Text& text, bool lineEnd) {
    Channel& open = channelIn(channel, {ChannelMode::Output, ChannelMode::Append});
    orFatal(writeBytes(open, lineEnd ? text + "\r\n" : text));
}

Text outputOpen(const Text& name, int32_t channel, ChannelMode mode) {
    Channel& slot = channelSlot(channel);
    if (slot.open) FATALERR("File already open");
    if (!isWriting(mode)) FATALERR("Bad file mode");
    if (isDeviceName(name)) return failureText(openHostDevice(slot, name, mode));
    if (badFileName(name)) return "Bad file name";
    return failureText(openHostOutputFile(slot, name, mode));
}

Text outputWrite(int32_t channel, const Text& bytes) {
    return failureText(
        writeBytes(channelIn(channel, {ChannelMode::Output, ChannelMode::Append}), bytes));
}

Text outputFinish(int32_t channel, const Text& failure) {
    Channel& open = openChannel(channel);
    if (failure.empty()) return failureText(closeChannel(open));
    abandonChannel(open);
    return failure;
}

}  // namespace zelo
