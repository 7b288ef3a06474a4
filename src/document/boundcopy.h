// The blocks behind the running copy's image: the index of the bound document, and the logo
// glyphs in the first block.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

extern Text logoText;

// The file that holds the running copy, as the host names it: the running image itself, which
// no name of the copy's directory can misdirect and which stays readable when the copy is
// renamed or replaced while it runs. Tests point it at copies of their own.
extern Text runningCopyFile;

// Whether a document is bound behind the running copy's image. The plain program carries none
// and shows a file it is given instead; a copy that cannot read itself has none it could show.
bool copyCarriesDocument();

// Opens the running executable as channel 1 and fills LineIndex and DocumentSource.basePos
// from the appended index. A copy without appended data or with a damaged layout ends with
// FATALERR before anything is drawn.
void openBoundDocument();

void LOADLOGO(const Text& addOnFile, int16_t blockNumber, Text& logo);

}  // namespace zelo
