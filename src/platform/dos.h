// Mouse and DOS services: the virtual mouse pointer in the driver's plane of 8 pixels per
// cell, and the DOS look-ups (files, drives, directories, the program's own path, version,
// exit code, command tail, clock, pause, shell) over the DOS-name mapping.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text.h"

namespace zelo {

// The mouse as the driver keeps it. The terminal's reports (or a test) move the pointer and
// count presses; the operations below read and reset it.
struct MouseState {
    int16_t buttons = 0;              // what MSRESET reports; 0 = no mouse
    int16_t x = 0, y = 0;             // pointer, pixels
    int16_t xmin = 0, xmax = 639;     // limits set by MSLIMIT
    int16_t ymin = 0, ymax = 199;
    int16_t leftPresses = 0, rightPresses = 0;
    bool visible = false;
    bool reporting = false;           // terminal mouse reporting switched on
    int16_t reportRow = 0;            // the cell of the terminal's last report (0: none yet)
    int16_t reportColumn = 0;
};

extern MouseState mouse;

void MSRESET(int16_t& buttons);
void MSSHOW();
void MSHIDE();
void MSSTATE(int16_t& row, int16_t& column);
void MSPRESS(int16_t& left, int16_t& right);
void MSLIMIT(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax);
void MSMOVE(int16_t row, int16_t column);

int16_t FEXISTS(const Text& path);
void EXEPATH(Text& buffer, int16_t& length);
Text CURDRIVE();
Text CURDIR(const Text& drive);
void SETDRIVE(const Text& drive);
int16_t DIREXIST(const Text& path);
void DOSVER(int16_t& major, int16_t& minor);
void DOSSHELL();
void SETEXIT(int16_t code);
int16_t exitCode();                   // what SETEXIT kept; 0 unless it was called
Text CMDTAIL();
double CLOCKSEC();
void SLEEPSEC(int32_t seconds);

// The DOS-name mapping: drive C: is the directory `root` (normally "/"); every other drive
// letter does not exist. Tests point root at a temporary directory.
struct DosMapping {
    std::string root = "/";
    std::string exePath;              // the running executable's real host path
    std::string args;                 // the command tail as typed (arguments joined by blanks)
    double clockOffset = 0;           // seconds added to the clock (tests)
};

extern DosMapping dosMapping;

// A DOS path ("C:\TMP\OUT.TXT", "sub/x.txt") as the host path it reaches: each name matched
// without regard to case (an exact match first), a name that does not exist in lower case.
std::string hostPath(const Text& dosPath);
// The host path as DOS sees it: "C:" dropped, "\" between names, names upper-cased.
Text dosPathOf(const std::string& hostPath);

}  // namespace zelo
