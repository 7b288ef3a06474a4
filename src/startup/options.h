// The option words of the option slot and the command line, the colour sets, the printer
// settings and the usage text.
#pragma once

#include <cstdint>
#include <vector>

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

void LOADOPTS();
void SPLITWDS(const Text& text, const Text& separator, std::vector<Text>& words);

// The usage text at the cursor: the short form when a "." marked a built-in document
// (DocumentSource.basePos -1), the long form otherwise. LOADOPTS ends the run after it.
void writeUsage();

// Shortcuts for the two colour pairs that ordinary output selects.
void selectTextColors();
void selectBarColors();

}  // namespace zelo
