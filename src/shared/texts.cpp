// The shared texts, defined once; start-up fills them.
#include "shared/texts.h"

namespace zelo {

Text escText;
Text quoteText;
Text promptFormat;
Text statusTemplate;
Text programName;

}  // namespace zelo
