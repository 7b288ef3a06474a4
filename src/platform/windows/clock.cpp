// The monotonic clock that CLOCKSEC, the pauses and the waits read: Windows's tick count,
// which the wall clock's setting does not move.
#include "platform/clock.h"

#include <windows.h>

namespace zelo {

int64_t monotonicMs() { return static_cast<int64_t>(GetTickCount64()); }

}  // namespace zelo
