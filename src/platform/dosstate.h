// The two records the DOS services share with the terminal side and the key decoder: the
// mouse as the driver keeps it, and the DOS-name mapping with what platformStart learns about
// the running program. Plain data, so the parts below the services can fill them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelo {

// The mouse as the driver keeps it. The terminal's reports (or a test) move the pointer and
// count presses; the operations below read and reset it.
struct MouseState {
    int16_t buttons = 0;           // what MSRESET reports; 0 = no mouse
    int16_t x = 0, y = 0;          // pointer, pixels
    int16_t xmin = 0, xmax = 639;  // limits set by MSLIMIT
    int16_t ymin = 0, ymax = 199;
    int16_t leftPresses = 0, rightPresses = 0;
    int16_t wheelNotches = 0;  // wheel turned since the last MSWHEEL: + down, - up
    bool visible = false;
    bool reporting = false;  // terminal mouse reporting switched on
    int16_t reportRow = 0;   // the cell of the terminal's last report (0: none yet)
    int16_t reportColumn = 0;
};

extern MouseState mouse;

// The DOS-name mapping: drive C: is the directory `root` (normally "/"); every other drive
// letter does not exist. Tests point root at a temporary directory.
struct DosMapping {
    std::string root = "/";
    std::string exePath;                     // the running executable's real host path
    std::string ownFile = "/proc/self/exe";  // the path the running copy reads itself through
    std::string args;                    // the command tail as typed (arguments joined by blanks)
    std::vector<std::string> arguments;  // the same arguments one by one
    double clockOffset = 0;              // seconds added to the clock (tests)
};

extern DosMapping dosMapping;

}  // namespace zelo
