// The one normalization call the converter makes, for the Windows build, which has no
// libunistring: the same interface, answered by the Windows API's own Unicode tables
// (uninorm.cpp beside this file).
#pragma once

#include <cstddef>
#include <cstdint>

using uninorm_t = int;
constexpr uninorm_t UNINORM_NFC = 1;

// A malloc'ed copy of `codes` in normalization form `form`, its length in `length`; nullptr
// when there is no memory. `buffer` must be nullptr.
uint32_t* u32_normalize(uninorm_t form, const uint32_t* codes, size_t count, uint32_t* buffer,
                        size_t* length);
