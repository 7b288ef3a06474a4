// File channels 1 to 255: DOS names mapped onto the host file system, devices, buffered
// reads, the line reading rules of text input and the append rule. Every failure ends the
// program through FATALERR with the message of its kind.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

enum class ChannelMode { Input, Output, Append, Binary, BinaryShared };

constexpr int16_t MaxChannel = 255;

int16_t FREEFNUM();
void FOPEN(const Text& name, int32_t channel, ChannelMode mode);
void FCLOSE(int32_t channel);
void FCLOSE();
void FSEEK(int32_t channel, int32_t position);
int32_t FSIZE(int32_t channel);
Text FGETN(int32_t channel, int32_t count);
void FGETAT(int32_t channel, int32_t position, Text& text);
Text FGETLINE(int32_t channel);
int16_t FATEND(int32_t channel);
void FWRITE(int32_t channel, const Text& text, bool lineEnd);

}  // namespace zelo
