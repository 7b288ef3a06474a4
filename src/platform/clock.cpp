// The monotonic clock that CLOCKSEC, the pauses and the key decoder's waits read.
#include "platform/clock.h"

#include <ctime>

namespace zelo {

int64_t monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace zelo
