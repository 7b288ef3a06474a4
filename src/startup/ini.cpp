// Placeholder until the configuration file reader lands: no ZELO.INI is read.
#include "startup/ini.h"

namespace zelo {

void READINI() {}
void UNESCAPE(Text&) {}

}  // namespace zelo
