// The viewer's record, defined once for the layers that read it.
#include "shared/viewstate.h"

namespace zelo {

ViewState viewState;

int16_t promptRow() { return static_cast<int16_t>(viewState.textRows + 5); }

}  // namespace zelo
