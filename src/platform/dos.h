// Mouse and DOS services: the virtual mouse pointer in the driver's plane of 8 pixels per
// cell, and the DOS look-ups (files, drives, directories, the program's own path, version,
// exit code, command tail, clock, pause, shell) over the DOS-name mapping.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dosstate.h"
#include "platform/text.h"

namespace zelo {

void MSRESET(int16_t& buttons);
void MSSHOW();
void MSHIDE();
void MSSTATE(int16_t& row, int16_t& column);
void MSPRESS(int16_t& left, int16_t& right);
// The wheel notches turned since the last call, toward the user (down) counting positive.
void MSWHEEL(int16_t& notches);
void MSLIMIT(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax);
void MSMOVE(int16_t row, int16_t column);

// True only for a regular file that opens for reading: a directory, a FIFO, a device or a
// socket is passed over. Nothing it looks at can make it wait.
int16_t FEXISTS(const Text& path);
// True when the path names an entry of any kind: also a file that cannot be read, a directory,
// a symbolic link that leads nowhere.
bool entryExists(const Text& path);
void EXEPATH(Text& buffer, int16_t& length);
Text CURDRIVE();
Text CURDIR(const Text& drive);
void SETDRIVE(const Text& drive);
int16_t DIREXIST(const Text& path);
void DOSVER(int16_t& major, int16_t& minor);
void DOSSHELL();
void SETEXIT(int16_t code);
int16_t exitCode();  // what SETEXIT kept; 0 unless it was called
Text CMDTAIL();
// The arguments as the shell gave them, one by one: case, blanks and all.
std::vector<std::string> commandArguments();
double CLOCKSEC();
void SLEEPSEC(int32_t seconds);

// A polling loop that ends when CLOCKSEC reaches `seconds` says so first, so that GETKEY's
// sleep on an idle terminal ends by then; clearWakeTime when the loop is over.
void setWakeTime(double seconds);
void clearWakeTime();

// A DOS path ("C:\TMP\OUT.TXT", "sub/x.txt") as the host path it reaches: each name matched
// without regard to case (an exact match first), never to a longer or otherwise different name;
// a name that does not exist in lower case; "." and ".." by the text, as on DOS. A path that
// begins with the DOS form of the working directory or of the executable's directory starts
// at exactly that directory.
std::string hostPath(const Text& dosPath);
// The host path as DOS sees it: "C:" dropped, "\" between names, names upper-cased.
Text dosPathOf(const std::string& hostPath);

}  // namespace zelo
