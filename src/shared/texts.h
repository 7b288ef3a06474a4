// The texts that start-up prepares for the other layers: the single-character texts the
// answers and messages are built with, the prompt and status templates and the program name.
#pragma once

#include "platform/text.h"

namespace zelo {

extern Text escText;       // code 27: what single-key answers are compared with
extern Text quoteText;     // code 34: around quoted texts in messages
extern Text promptFormat;  // one text field 80 wide: "\", 78 blanks, "\"
extern Text statusTemplate;
extern Text programName;

}  // namespace zelo
