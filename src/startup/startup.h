// The main sequence of ZELO.
#pragma once

#include "platform/text.h"

namespace zelo {

// Start-up, options, the built-in document and the viewer, shutdown. Returns the exit code.
int ZELOMAIN();

}  // namespace zelo
