// VIEWDOC: the document whose index is in place, shown until the user leaves.
#pragma once

#include <cstdint>

namespace zelo {

// Shows the document from startLine (kept inside the document) with the viewer, or writes its
// lines to standard output when there is no terminal; closes every channel afterwards.
void VIEWDOC(int16_t& startLine);

}  // namespace zelo
