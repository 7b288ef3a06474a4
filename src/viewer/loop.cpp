// The viewer's record, viewState, and its command loop.
#include "viewer/view.h"

#include "platform/screen.h"

namespace zelo {

ViewState viewState;

// The first-screen loop: it waits for Esc (GETKEY sleeps in the terminal while no key waits).
void VIEWLOOP() {
    while (keyCodeOf(GETKEY()) != 27) {
    }
}

}  // namespace zelo
