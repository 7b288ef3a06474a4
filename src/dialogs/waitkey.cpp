// WAITKEY, the wait for a key, a click or a time limit that every timed message uses. Waits
// are measured on a clock that never runs backwards, so a wait over midnight ends too.
#include "dialogs/waitkey.h"

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shared/viewstate.h"

namespace zelo {

namespace {

constexpr double NoPracticalLimit = 6000;  // seconds, for a wait of 0 tenths

// What has arrived so far is read without a wait, which would show the screen: the screen
// appears only once the wait has begun, so a key typed when it shows is answered, never
// thrown away as one typed before.
void discardWaitingKeys() {
    terminalPoll(0);
    screen.pendingKeys.clear();
}

double limitSeconds(int16_t tenths) { return tenths == 0 ? NoPracticalLimit : tenths / 10.0; }

// A press of either mouse button since the last look counts as the key "X".
Text clickKey() {
    int16_t left = 0;
    int16_t right = 0;
    MSPRESS(left, right);
    return left > 0 || right > 0 ? Text("X") : Text();
}

}  // namespace

// Keys typed before the wait began are thrown away, not answered with. The wait is declared
// first, so that looking for them never sleeps.
Text WAITKEY(int16_t& tenths) {
    setWakeTime(CLOCKSEC() + limitSeconds(tenths));
    discardWaitingKeys();
    return waitKeySince(CLOCKSEC(), tenths);
}

Text WAITKEY(int16_t&& tenths) { return WAITKEY(tenths); }

// The limit is the wake time of GETKEY's sleep: the wait sleeps until a key, a click or the
// end of its time, and costs no processor time meanwhile.
Text waitKeySince(double t0, int16_t tenths) {
    double limit = limitSeconds(tenths);
    setWakeTime(t0 + limit);
    Text key = GETKEY();
    while (key.empty()) {
        if (CLOCKSEC() - t0 >= limit) break;
        key = GETKEY();
        if (key.empty() && viewState.mouseButtons != 0) key = clickKey();
    }
    clearWakeTime();
    return key;
}

}  // namespace zelo
