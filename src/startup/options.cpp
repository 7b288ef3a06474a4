// LOADOPTS: the option words of the option slot and the command tail, read as one line of
// words; the colour sets, the printer defaults, the ruler pattern and the usage text. Every
// option overwrites its setting, so the command tail overrides the option slot.
#include "startup/options.h"

#include "bytes/cp437.h"
#include "document/boundcopy.h"
#include "document/lines.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "shared/settings.h"
#include "shared/texts.h"
#include "shared/viewstate.h"
#include "startup/ini.h"
#include "startup/patch.h"
#include "viewer/draw.h"

namespace zelo {

namespace {

// Slots 1 to 7 take the first seven words; slot 0 takes what is left and is never looked at.
constexpr size_t WordSlots = 8;

// The attribute bytes are computed from the final numbers, after ZELO.INI.
const ColorScheme colourSet = {.textFg = 15,
                               .textBg = 0,
                               .barFg = 15,
                               .barBg = 1,
                               .markFg = 15,
                               .markBg = 7,
                               .foundFg = 14,
                               .foundBg = 3};
const ColorScheme monochromeSet = {.textFg = 15,
                                   .textBg = 0,
                                   .barFg = 0,
                                   .barBg = 7,
                                   .markFg = 0,
                                   .markBg = 7,
                                   .foundFg = 15,
                                   .foundBg = 7};

// clang-format off
const char* const usageLongForm[] = {
    "  ZELO [ filespec | @filename ] [ /line ] [ /Pport ] [ /-I ] ",
    "    [ /DOS | /-DOS ] [ /MONO | /-MONO | /COLOR | /-COLOR ][ /? ]",
    "where:",
    "  filespec is the name of the file you want to view.  Can include drive",
    "         and path information if desired.  Defaults to every *.DOC, *.TXT,",
    "         and *.BAT file in the default subdirectory",
};
// clang-format on

// clang-format off
const char* const usageOptions[] = {
    "  /line  says to put the given line number at the top of the screen.",
    "         Defaults to /1",
    "  /Pport is the printer location.  Normally defaults to /PLPT1: ",
    "         Default can be overwritten by TUNEZELO.EXE or ZELO.INI file",
    "  /-I    skip reading ZELO.INI file if one found (see ZELO.DOC)",
    "  /MONO or /-COLOR  forces monochrome mode",
    "  /-MONO or /COLOR  switches to color mode and is typically the default,",
    "         TUNEZELO-able",
    "  /DOS   allows access to DOS functions.  Normally the default but can be",
    "         overridden using TUNEZELO.EXE",
    "  /-DOS  prohibits access to DOS functions (Alt-J).  Configurable.",
    "  /? or /HELP or HELP gives you this syntactical help",
    "",
    "Once you're in the program, press F1 to see a list of key options.",
};
// clang-format on

void writeShortForm() {
    PUTLINE("  " + programName + " [ /line ] [ /MONO | /-MONO | /COLOR | /-COLOR ] ");
    PUTLINE("    [ /DOS | /-DOS ] [ /Pport ] [ /-I ] [ /? ]");
    PUTLINE("where:");
}

// The usage text ends the run: no later start-up step and no shutdown step follows.
[[noreturn]] void endAfterUsage() {
    writeUsage();
    terminalPresent();
    terminalRestore();
    endRun(exitCode());
}

void setOptionDefaults() {
    startupOptions = StartupOptions{};
    documentSource.basePos = 0;
    printerSettings = PrinterSettings{};
}

bool onlyStars(const Text& word) { return word.find_first_not_of('*') == Text::npos; }

// A word as the rules read it: a leading "-" stands for "/".
Text normalWord(Text word) {
    if (!word.empty() && word[0] == '-') word[0] = '/';
    return word;
}

bool isColourWord(const Text& word) {
    Text w = normalWord(word);
    return w == "/MONO" || w == "/-COLOR" || w == "/-MONO" || w == "/COLOR";
}

// The words of the option slot, which stand in front of the command tail's in the word array.
size_t slotWordCount(const Text& slotText) {
    size_t count = 0;
    for (size_t i = 0; i < slotText.size(); ++i)
        if (slotText[i] != ' ' && (i == 0 || slotText[i - 1] == ' ')) ++count;
    return count;
}

bool isHelpWord(const Text& word) { return word == "/?" || word == "/HELP" || word == "HELP"; }

// A start line must name a line of the document: a value that rounds to 0 takes line 1, one
// beyond the largest line number takes the largest, which the viewer shows as the last line.
int16_t startLineOf(double value) {
    double line = roundHalfEven(value);
    if (line < 1) return 1;
    if (line > 32767) return 32767;
    return static_cast<int16_t>(line);
}

bool applyStartLine(const Text& word) {
    if (word[0] != '/') return false;
    double value = TEXTNUM(SUBTEXT(word, 2));
    if (!(value > 0)) return false;
    startupOptions.startLine = startLineOf(value);
    return true;
}

// The plain switches; true when the word was one of them.
bool applySwitch(const Text& word) {
    if (word == "/MONO" || word == "/-COLOR") {
        startupOptions.monochrome = "Y";
    } else if (word == "/-MONO" || word == "/COLOR") {
        startupOptions.monochrome = "N";
    } else if (TAKELEFT(word, 2) == "/P") {
        printerSettings.port = SUBTEXT(word, 3);
    } else if (applyStartLine(word)) {  // NOLINT(bugprone-branch-clone): applied by the test
    } else if (word == ".") {
        documentSource.basePos = -1;
    } else if (word == "/-I") {
        startupOptions.skipIni = true;
    } else if (word == "/DOS") {
        startupOptions.dosAllowed = "Y";
    } else if (word == "/-DOS") {
        startupOptions.dosAllowed = "N";
    } else if (word[0] == '@') {
        // a list file: accepted, nothing to set
    } else {
        return false;
    }
    return true;
}

void applyFileSpec(const Text& word) {
    if (startupOptions.fileSpec.empty()) {
        startupOptions.fileSpec = word;
        return;
    }
    PUTLINE("Unexpected parameter " + quoteText + visibleName(word) + quoteText);
    SETEXIT(1);
    endAfterUsage();
}

// The option tests of one word as the rules read it (normalWord); false when it is none of
// them and names a file instead.
bool applyOption(const Text& word) {
    if (word.empty() || onlyStars(word)) return true;
    if (isHelpWord(word)) endAfterUsage();
    return applySwitch(word);
}

void applyWord(const Text& typed) {
    Text word = normalWord(typed);
    if (!applyOption(word)) applyFileSpec(word);
}

// The words of the option slot and the command tail, as one line of words; true when a word
// of the command tail chose the colours.
bool applyCommandTail() {
    std::vector<Text> words(WordSlots);
    const Text slotText = slotOptions(patchArea().optionSlot);
    SPLITWDS(CONCAT(slotText + " ", CMDTAIL()), " ", words);
    const size_t firstTyped = slotWordCount(slotText) + 1;
    bool colourTyped = false;
    for (size_t slot = 1; slot < WordSlots; ++slot) {
        applyWord(words[slot]);
        if (slot >= firstTyped && isColourWord(words[slot])) colourTyped = true;
    }
    return colourTyped;
}

// As the command tail reads it: the letters a to z upper-cased, the words split at blanks.
std::vector<Text> tailWords(const Text& argument) {
    std::vector<Text> words;
    Text word;
    for (char c : argument + " ") {
        if (c != ' ') {
            word += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// One argument of the plain program. One that names an existing file is the file to show,
// whatever it would read as; any other is read as the words of the command tail, and the
// first of them that is no option makes the whole argument, as typed, the file to show.
// True when a word of it chose the colours.
bool applyArgument(const Text& argument) {
    if (isHostFile(argument)) {
        applyFileSpec(argument);
        return false;
    }
    bool colourTyped = false;
    for (const Text& word : tailWords(argument)) {
        if (!applyOption(normalWord(word))) {
            applyFileSpec(argument);
            break;
        }
        colourTyped = colourTyped || isColourWord(word);
    }
    return colourTyped;
}

// No file has an empty name: the shell passed one that names nothing ('' or an unset variable).
void refuseEmptyName(const Text& argument) {
    if (argument.empty()) endWithError("zelo: cannot read '': No such file or directory");
}

// The plain program shows a file it is given, by the name the shell gave, so it reads its
// arguments one by one rather than the upper-cased command tail, and reads all of them: a
// file name must not go unseen behind the seventh word. After "--" every argument names a
// file, as with any Linux command. True when a typed word chose the colours.
bool applyArguments(const std::vector<Text>& arguments) {
    std::vector<Text> words(WordSlots);
    SPLITWDS(slotOptions(patchArea().optionSlot), " ", words);
    for (size_t slot = 1; slot < WordSlots; ++slot) applyWord(words[slot]);
    bool colourTyped = false;
    bool optionsEnded = false;
    for (const Text& argument : arguments) {
        refuseEmptyName(argument);
        if (optionsEnded) {
            applyFileSpec(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else {
            colourTyped = applyArgument(argument) || colourTyped;
        }
    }
    return colourTyped;
}

// The option slot's colour word is the copy's default. A user who wants no colour, or a
// terminal that has none, gets the monochrome set instead, unless a word of the command line
// chose the colours; a COLOR= record in ZELO.INI, read later, still sets its own.
void chooseColourSet(bool colourTyped) {
    if (!colourTyped && terminalWantsMonochrome()) startupOptions.monochrome = "Y";
    colorScheme = startupOptions.monochrome == "N" ? colourSet : monochromeSet;
}

void computeAttributes() {
    ColorScheme& c = colorScheme;
    MAKEATTR(c.markFg, c.markBg, c.markAttr);
    MAKEATTR(c.barFg, c.barBg, c.barAttr);
    MAKEATTR(c.textFg, c.textBg, c.textAttr);
    MAKEATTR(c.foundFg, c.foundBg, c.foundAttr);
}

}  // namespace

void SPLITWDS(const Text& text, const Text& separator, std::vector<Text>& words) {
    for (Text& word : words) word.clear();
    if (words.empty()) return;
    Text rest = STRIPR(STRIPL(text));
    for (size_t slot = 1; slot < words.size(); ++slot) {
        int16_t p = TEXTPOS(rest, separator);
        if (p > 0) {
            words[slot] = TAKELEFT(rest, p - 1);
            rest = STRIPL(SUBTEXT(rest, p + static_cast<int32_t>(separator.size())));
        } else {
            words[slot] = rest;
            rest.clear();
        }
    }
    words[0] = rest;
}

void writeUsage() {
    PUTLINE(programName + " written by Dorrow, Veltrane.  Command syntax:");
    if (documentSource.basePos == 0) {
        for (const char* line : usageLongForm) PUTLINE(line);
    } else {
        writeShortForm();
    }
    for (const char* line : usageOptions) PUTLINE(line);
}

void LOADOPTS() {
    setOptionDefaults();
    // A bound copy ignores a file name: its words are read as ever.
    std::vector<Text> arguments = commandArguments();
    bool byArgument = !arguments.empty() && !copyCarriesDocument();
    bool colourTyped = byArgument ? applyArguments(arguments) : applyCommandTail();

    chooseColourSet(colourTyped);
    viewState.rulerOn = 0;
    viewState.rulerBuiltFor = 0;
    viewState.rulerPattern = buildRulerPattern();
    lineIndex.entries[0] = -1;
    if (!startupOptions.skipIni) READINI();
    computeAttributes();
}

}  // namespace zelo
