// The two records the DOS layer shares with the terminal side: the mouse as the driver keeps
// it, and the DOS-name mapping with what platformStart learns about the running program.
#include "platform/dosstate.h"

namespace zelo {

MouseState mouse;
DosMapping dosMapping;

}  // namespace zelo
