// The ZELO.INI reader on a file of any bytes, found at the root of drive C (a scratch
// directory): every record kind, comments, lines ended by CR LF, LF or nothing, and the
// printer strings through UNESCAPE. Whatever the file holds, the colours it leaves are ones
// the attribute byte can take.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "shared/settings.h"
#include "startup/ini.h"

namespace {

using namespace zelo;

const std::string& drive() { return fuzz::scratchDirectory("ini"); }

void setUp() {
    dosMapping.root = drive();
    dosMapping.exePath = drive() + "/zelo";
    fuzz::require(::chdir(drive().c_str()) == 0, "the scratch directory can be entered");
    SETROWS(25);
    CLRSCRN();
}

void checkColourPair(int16_t fg, int16_t bg) {
    fuzz::require(fg >= 0 && fg < 32, "a foreground is 0 to 31");
    fuzz::require(bg >= 0 && bg < 16, "a background is 0 to 15");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    const std::set<int> descriptors = fuzz::openDescriptors();
    fuzz::writeFile(drive() + "/ZELO.INI", fuzz::textOf(data, size));
    printerSettings = PrinterSettings{};
    colorScheme = ColorScheme{};
    try {
        READINI();
    } catch (const RunEnded& end) {
        fuzz::require(end.code == 255, "a file that cannot be read ends as a fatal error");
    }
    FCLOSE();
    const ColorScheme& c = colorScheme;
    checkColourPair(c.textFg, c.textBg);
    checkColourPair(c.barFg, c.barBg);
    checkColourPair(c.markFg, c.markBg);
    checkColourPair(c.foundFg, c.foundBg);
    fuzz::closeDescriptorsBut(descriptors);
    return 0;
}
