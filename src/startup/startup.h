// The main sequence of ZELO.
#pragma once

#include "platform/text.h"

namespace zelo {

// Start-up, options, the built-in document and the viewer, shutdown. Returns the exit code.
int ZELOMAIN();

// Whether the plain program was asked for its version ("--version", unless a file of that
// name is there to be shown). A bound copy reads its words as ever and shows its document.
// A "--" ends the options: what follows it names files.
bool versionAsked(int argc, char** argv);
// "zelo VERSION" on standard output; 0, or 1 when it could not be written.
int printVersion();

// Whether the plain program was asked how to use it ("--help" or "-h" before any "--"); a
// bound copy takes such words as the option words are taken.
bool helpAsked(int argc, char** argv);
// The plain program's usage on standard output; 0, or 1 when it could not be written.
int printHelp();

}  // namespace zelo
