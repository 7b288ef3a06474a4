// The text search: the new-search prompt, F3 and F9, and FINDTEXT over the document channel.
#include "viewer/search.h"

namespace zelo {

void FINDTEXT(const Text&, int32_t, bool) {}
void newSearch() {}
void searchAgainForward() {}
void searchAgainBackward() {}

}  // namespace zelo
