// The option words of the command line, after those of the option slot: every word rule, the
// start line's number, the help words and the second file name that end the run with the
// usage text. The first byte of the input picks how they come: an even one, as the command
// tail a bound copy reads; an odd one, as the plain program's arguments, one per NUL-separated
// piece of the rest. A run that goes on leaves settings the viewer can use.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "document/lines.h"
#include "fuzz_support.h"
#include "options_support.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "startup/options.h"

namespace {

using namespace zelo;

void setUp() { fuzz::setUpOptionReading("options"); }

bool isYesOrNo(const Text& answer) { return answer == "Y" || answer == "N"; }

bool isAttribute(int16_t attr) { return attr >= 0 && attr <= 255; }

void checkSettings() {
    const StartupOptions& o = startupOptions;
    fuzz::require(o.startLine >= 1 && o.startLine <= 32767, "the start line is a line number");
    fuzz::require(isYesOrNo(o.monochrome) && isYesOrNo(o.dosAllowed), "the switches are Y or N");
    fuzz::require(documentSource.basePos == 0 || documentSource.basePos == -1,
                  "only \".\" marks a built-in document");
    const ColorScheme& c = colorScheme;
    fuzz::require(isAttribute(c.textAttr) && isAttribute(c.barAttr) && isAttribute(c.markAttr) &&
                      isAttribute(c.foundAttr),
                  "the colours are attribute bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    const std::set<int> descriptors = fuzz::openDescriptors();
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const bool asArguments = fuzz::takeByte(rest) % 2 == 1;
    dosMapping.args.clear();
    dosMapping.arguments.clear();
    if (asArguments) {
        while (!rest.empty()) dosMapping.arguments.push_back(fuzz::takeField(rest, '\0'));
        for (const std::string& argument : dosMapping.arguments)
            dosMapping.args += (dosMapping.args.empty() ? "" : " ") + argument;
    } else {
        dosMapping.args = std::string(rest);
    }
    SETEXIT(0);
    try {
        LOADOPTS();
        checkSettings();
    } catch (const RunEnded& end) {
        // The usage text ends the run with 0 for a help word, 1 after an unexpected word; a
        // command line longer than the longest text is a fatal error.
        fuzz::require(end.code == 0 || end.code == 1 || end.code == 255,
                      "the run ends with its own code");
    }
    FCLOSE();
    fuzz::closeDescriptorsBut(descriptors);
    return 0;
}
