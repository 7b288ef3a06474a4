// ZELOMAIN: start-up in one straight sequence (the shared state, the banner or the logo, the
// options, the built-in document and its viewer) and the shutdown that leaves the last screen
// of the document standing above an empty status bar. Before all that, the version the plain
// program is asked for.
#include "startup/startup.h"

#include <cstdio>
#include <cstring>

#include "document/boundcopy.h"
#include "document/lines.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "shared/texts.h"
#include "shared/viewstate.h"
#include "startup/options.h"
#include "startup/patch.h"
#include "startup/selfdoc.h"

namespace zelo {

namespace {

// Codes 27, 26, 24 and 25 are the arrows left, right, up and down: buttons at columns 71 to 77.
const Text mouseHelpLine =
    "== [F1=Help] [Esc] [Alt-M] [Alt-B] [Alt-D] [PgUp] [PgDn] [Find] [F3]  "
    "\x1b \x1a \x18 \x19 ==";
const Text plainHelpLine =
    "== Press F1 for Help, Esc to Quit ==============================================";
const Text statusLineTemplate =
    "==\\                           \\ \\            \\ Line #####:##### Col ####:####===";
const Text banner = "ZELO file viewer               Last revised 07/15/93    Reading file...";

// The plain program's own usage, as a Linux command gives it; a bound copy has the usage text
// of its option words instead.
// clang-format off
const char* const plainUsage[] = {
    "Usage: zelo [OPTION]... [FILE]",
    "Shows FILE full screen, or standard input when FILE is - or is left out and standard",
    "input is no terminal (MANPAGER=zelo, PAGER=zelo, cmd | zelo). Keys come from the",
    "terminal; F1 lists them. Output that is no terminal gets the input unchanged, as cat",
    "copies it.",
    "",
    "  /line             put that line at the top of the first screen",
    "  /Pport            the printer port (LPT1: by default: the lpr spooler)",
    "  /-I               do not read ZELO.INI",
    "  /MONO, /-COLOR    the monochrome colours",
    "  /-MONO, /COLOR    the colours (the default)",
    "  /DOS, /-DOS       allow or refuse the shell keys",
    "  -h, --help        show this help and end",
    "  --version         show the version and end",
    "  --                what follows names files, whatever it reads as",
    "",
    "Options may begin with - instead of /, in either letter case. A word that names an",
    "existing file is that file. Exit status: 0, 1 when a word or the file cannot be taken,",
    "255 on an error.",
};
// clang-format on

void prepareSharedTexts() {
    escText = CHARTEXT(27);
    quoteText = CHARTEXT(34);
}

void prepareHelpLine() {
    if (viewState.mouseButtons == 0) {
        viewState.helpLine = plainHelpLine;
        return;
    }
    viewState.helpLine = mouseHelpLine;
    MSMOVE(1, 6);  // shown by the first drawing of the screen
}

// The status row becomes an empty bar (CLREOL keeps the bar attribute under the cursor).
void shutdownScreen() {
    SETCURS(promptRow(), 1);
    CLREOL();
    SETCURS(static_cast<int16_t>(promptRow() - 1), 1);
    if (!logoText.empty()) ROMFONT();
}

}  // namespace

bool versionAsked(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--version") == 0 && !isHostFile(argv[i]))
            return !copyCarriesDocument();
    return false;
}

int printVersion() {
    std::printf("zelo %s\n", ZELO_VERSION);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

bool helpAsked(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return !copyCarriesDocument();
    return false;
}

int printHelp() {
    for (const char* line : plainUsage) std::printf("%s\n", line);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int ZELOMAIN() {
    allocateLineIndex();
    viewState.textRows = 20;
    prepareSharedTexts();
    MSRESET(viewState.mouseButtons);
    promptFormat = "\\" + BLANKS(78) + "\\";
    prepareHelpLine();
    statusTemplate = statusLineTemplate;
    CLRSCRN();

    PatchArea slots = patchArea();
    programName = slotProgramName(slots.nameSlot);
    if (programName != "ZELO") {
        LOADLOGO("OWLMARK.ADD", 1, logoText);
    } else {
        PUTLINE(banner);
    }
    LOADOPTS();
    SELFDOC(slots.titleSlot, slots.dateSlot);

    shutdownScreen();
    return exitCode();
}

}  // namespace zelo
