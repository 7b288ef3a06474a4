// What the Windows build's C library lacks of what the viewer calls: memrchr, for the
// backward scan of the search (memrchr.cpp beside this file).
#pragma once

#include <cstddef>

extern "C" void* memrchr(const void* bytes, int byte, size_t count);
