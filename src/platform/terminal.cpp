// Placeholder until the terminal presenter lands: no terminal, cursor output goes nowhere.
#include "platform/terminal.h"

#include <unistd.h>

namespace zelo {

TerminalState terminal;

void platformStart(int, char**) {}
void terminalPresent() {}
void terminalPoll(int) {}
void terminalLineOutput(const std::string&, bool) {}
bool terminalHasMouse() { return false; }
void terminalMouseReporting(bool) {}
void terminalBell() {}
void terminalRestore() {}
void terminalSuspend() {}
void terminalResume() {}
bool bothEndsTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

}  // namespace zelo
