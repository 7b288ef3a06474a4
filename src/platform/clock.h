// The one clock of the platform: monotonic, so that no wait or key timing runs backwards when
// the wall clock is set.
#pragma once

#include <cstdint>

namespace zelo {

// Milliseconds of CLOCK_MONOTONIC.
int64_t monotonicMs();

}  // namespace zelo
