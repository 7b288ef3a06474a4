// The zelo executable: the platform comes up, ZELO runs, the platform goes down.
#include "platform/terminal.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
    zelo::platformStart(argc, argv);
    int code = zelo::ZELOMAIN();
    zelo::terminalPresent();
    zelo::terminalRestore();
    return code;
}
