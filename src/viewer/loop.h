// VIEWLOOP, the viewer's command loop, and the page eject it sends to the printer port.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

// The command loop; returns when the user leaves (Esc or Ctrl-C, q or Q, the [Esc] button, a
// right click). The mouse wheel moves the view between commands.
void VIEWLOOP();

// The KeyCode of one pass of the loop: the waiting key, else a press read from the mouse
// (a right press is Esc, a left press a help-line button by the pointer's cell); 0 for none.
int16_t nextKeyCode();

// The page eject of Ctrl-F / Ctrl-P: a form feed and a line end to the printer port. False
// when the printer failed and its message took the prompt row.
bool PAGEEJECT();

}  // namespace zelo
