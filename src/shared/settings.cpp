// The settings records, defined once for every layer that reads them.
#include "shared/settings.h"

#include "platform/screen.h"

namespace zelo {

StartupOptions startupOptions;
ColorScheme colorScheme;
PrinterSettings printerSettings;

void selectTextColors() { SETCOLOR(colorScheme.textFg, colorScheme.textBg); }

void selectBarColors() { SETCOLOR(colorScheme.barFg, colorScheme.barBg); }

}  // namespace zelo
