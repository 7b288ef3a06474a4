// The settings that start-up fills and every later layer reads: the options, the colour scheme
// and the printer settings, with the shortcuts for the two colour pairs ordinary output selects.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace zelo {

struct StartupOptions {
    Text dosAllowed = "Y";
    Text monochrome = "N";
    bool skipIni = false;
    int16_t startLine = 1;
    Text fileSpec;
};

struct ColorScheme {
    int16_t textFg = 15, textBg = 0, textAttr = 0x0F;
    int16_t barFg = 15, barBg = 1, barAttr = 0x1F;
    int16_t markFg = 15, markBg = 7, markAttr = 0x7F;
    int16_t foundFg = 14, foundBg = 3, foundAttr = 0x3E;
};

struct PrinterSettings {
    Text port = "LPT1:";
    Text initT;
    Text initW;
    Text afterF = "\f";
    Text afterP = "\f";
};

extern StartupOptions startupOptions;
extern ColorScheme colorScheme;
extern PrinterSettings printerSettings;

// Shortcuts for the two colour pairs that ordinary output selects.
void selectTextColors();
void selectBarColors();

}  // namespace zelo
