// memrchr for the Windows build: the last byte equal to `byte` among the first `count`.
#include "compat.h"

extern "C" void* memrchr(const void* bytes, int byte, size_t count) {
    const auto* start = static_cast<const unsigned char*>(bytes);
    const auto wanted = static_cast<unsigned char>(byte);
    for (const unsigned char* at = start + count; at != start;)
        if (*--at == wanted) return const_cast<unsigned char*>(at);
    return nullptr;
}
