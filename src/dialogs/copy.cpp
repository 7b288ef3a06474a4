// Copy and print: COPYDLG and WRITERNG.
#include "dialogs/copy.h"

namespace zelo {

void COPYDLG(const Text&) {}
void WRITERNG(int16_t&, int16_t&, const Text&, const Text&) {}

}  // namespace zelo
