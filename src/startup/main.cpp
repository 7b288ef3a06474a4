// The zelo executable: the platform comes up, ZELO runs, the platform goes down. The plain
// program asked for its version or its usage says it and touches nothing else. Memory that
// runs out is the fatal report "Out of memory", never an abort that leaves the terminal raw.
// The copy reads itself through the file the platform found as its own.
#include <cstddef>
#include <new>

#include "document/boundcopy.h"
#include "platform/dosstate.h"
#include "platform/fatal.h"
#include "platform/terminal.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
    if (zelo::versionAsked(argc, argv)) return zelo::printVersion();
    if (zelo::helpAsked(argc, argv)) return zelo::printHelp();
    int code = 0;
    try {
        zelo::platformStart(argc, argv);
        // A copy reads its document from its own file, wherever the platform found it.
        zelo::runningCopyFile = zelo::dosMapping.ownFile;
        code = zelo::ZELOMAIN();
    } catch (const std::bad_alloc&) {
        zelo::FATALERR("Out of memory");
    }
    zelo::terminalPresent();
    zelo::terminalRestore();
    return code;
}

// The C++ runtime names the type of an exception nobody caught through its demangler, which
// would put some 47 KB into every bound copy for a report that should never be made. The
// program is linked with --wrap=__cxa_demangle (cmake/ZeloLink.cmake), so the runtime asks
// this instead and reports the type by its mangled name. It has to be in this file: the
// runtime is linked after every layer's library, and only an object of the program itself
// is still there to answer it.
// The name is the one the linker's --wrap gives, reserved identifier or not.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" char* __wrap___cxa_demangle(const char*, char*, std::size_t*, int* status) {
    if (status != nullptr) *status = -2;  // "not a valid name": the caller keeps the mangled one
    return nullptr;
}
