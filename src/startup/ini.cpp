// ZELO.INI: where the file is looked for (the root of drive C, the current directory, beside the
// executable; the first found wins), its records in file order, and UNESCAPE, which turns the
// "/nnn" escapes of the printer strings into their characters.
#include "startup/ini.h"

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "shared/settings.h"

namespace zelo {

namespace {

constexpr int32_t IniChannel = 1;
constexpr int32_t InvalidRecordPause = 5;  // seconds, or until a key
constexpr int16_t ExePathBuffer = 80;
constexpr int32_t EscapeDigits = 3;
constexpr int32_t LargestCode = 255;

// Colour numbers outside what the screen accepts are brought into range the way the attribute
// byte already reads them: a foreground modulo 32 (16 to 31 blink), a background modulo 16.
constexpr int32_t ForegroundRange = 32;
constexpr int32_t BackgroundRange = 16;

Text executableDirectory() {
    Text buffer = BLANKS(ExePathBuffer);
    int16_t length = 0;
    EXEPATH(buffer, length);
    Text path = TAKELEFT(buffer, length);
    int32_t slash = 0;
    RINSTR(path, "\\", slash);
    return TAKELEFT(path, slash);
}

// The first candidate that is a regular file and can be opened for reading; empty when there
// is none. Any other entry of that name is passed over as if it were not there.
Text findIniFile() {
    const Text candidates[] = {"C:\\ZELO.INI", "ZELO.INI", executableDirectory() + "ZELO.INI"};
    for (const Text& candidate : candidates)
        if (FEXISTS(candidate)) return candidate;
    return Text();
}

bool isComment(const Text& line) {
    return line.empty() || line[0] == ':' || line[0] == ';' || line[0] == '\'' ||
           TAKELEFT(line, 2) == "/*";
}

// Record names are compared in upper case, all but COLOR=, which must be written so.
bool hasName(const Text& line, const Text& name) {
    return UPPERTXT(TAKELEFT(line, static_cast<int32_t>(name.size()))) == name;
}

Text valueAfter(const Text& line, const Text& name) {
    return SUBTEXT(line, static_cast<int32_t>(name.size()) + 1);
}

int16_t inRange(double value, int32_t range) {
    int32_t n = static_cast<int32_t>(value) % range;
    return static_cast<int16_t>(n < 0 ? n + range : n);
}

// A field beyond the end of the line reads as 0.
double colourField(const Text& line, int32_t column, int32_t width) {
    return roundHalfEven(TEXTNUM(SUBTEXT(line, column, width)));
}

void colourPair(const Text& line, int32_t column, int16_t& fg, int16_t& bg) {
    fg = inRange(colourField(line, column, 2), ForegroundRange);
    bg = inRange(colourField(line, column + 2, 1), BackgroundRange);
}

// COLOR=ffb ffb ffb ffb: text, bar, mark and found, a separator between the pairs.
void readColours(const Text& line) {
    ColorScheme& c = colorScheme;
    colourPair(line, 7, c.textFg, c.textBg);
    colourPair(line, 11, c.barFg, c.barBg);
    colourPair(line, 15, c.markFg, c.markBg);
    colourPair(line, 19, c.foundFg, c.foundBg);
}

struct StringRecord {
    const char* name;
    Text PrinterSettings::*field;
};

// clang-format off
const StringRecord stringRecords[] = {
    {"INITT=", &PrinterSettings::initT},
    {"INITW=", &PrinterSettings::initW},
    {"AFTERF=", &PrinterSettings::afterF},
    {"AFTERP=", &PrinterSettings::afterP},
};
// clang-format on

// True when the line was one of the printer strings.
bool readPrinterString(const Text& line) {
    for (const StringRecord& record : stringRecords) {
        if (!hasName(line, record.name)) continue;
        Text value = valueAfter(line, record.name);
        UNESCAPE(value);
        printerSettings.*record.field = value;
        return true;
    }
    return false;
}

void reportInvalid(const Text& line) {
    PUTLINE("Invalid record type in ZELO.INI: " + line);
    SLEEPSEC(InvalidRecordPause);
}

void readRecord(const Text& raw) {
    Text line = STRIPR(STRIPL(raw));
    if (isComment(line)) return;
    if (hasName(line, "PORT=")) {
        printerSettings.port = valueAfter(line, "PORT=");
    } else if (hasName(line, "PTYPE=")) {  // NOLINT(bugprone-branch-clone): accepted, unused
        // accepted for older files; nothing depends on the printer type
    } else if (readPrinterString(line)) {
    } else if (TAKELEFT(line, 6) == "COLOR=") {
        readColours(line);
    } else {
        reportInvalid(line);
    }
}

bool allDigits(const Text& value, int32_t from) {
    for (int32_t p = from; p < from + EscapeDigits; ++p) {
        if (p > static_cast<int32_t>(value.size())) continue;  // beyond the end counts as a digit
        char c = value[static_cast<size_t>(p - 1)];
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A ZELO.INI written on this system ends its lines with a line feed alone, which the line
// reading keeps inside the line: each piece between line feeds is a record of its own, as it
// is in a file whose lines end in CR LF.
void readRecordsOf(const Text& line) {
    size_t start = 0;
    for (size_t end = line.find('\n'); end != Text::npos; end = line.find('\n', start)) {
        readRecord(line.substr(start, end - start));
        start = end + 1;
    }
    readRecord(line.substr(start));
}

}  // namespace

void READINI() {
    Text path = findIniFile();
    if (path.empty()) return;
    PUTLINE("Using " + path + "...");
    FOPEN(path, IniChannel, ChannelMode::Input);
    // The entry may have been replaced since it was looked for: only a regular file is read,
    // as a FIFO could keep the start-up waiting for ever.
    if (channelIsRegularFile(IniChannel))
        while (!FATEND(IniChannel)) readRecordsOf(FGETLINE(IniChannel));
    FCLOSE(IniChannel);
}

// "/" and up to three digits become the character of that code. An escape that fails the test,
// or whose number has no character (above 255), stays as it is.
void UNESCAPE(Text& value) {
    if (UPPERTXT(value) == "(NONE)") value.clear();
    int16_t p = TEXTPOS(value, "/");
    while (p > 0) {
        if (allDigits(value, p + 1)) {
            int32_t code = static_cast<int32_t>(TEXTNUM(SUBTEXT(value, p + 1, EscapeDigits)));
            if (code <= LargestCode)
                value = TAKELEFT(value, p - 1) + CHARTEXT(code) + SUBTEXT(value, p + 4);
        }
        p = TEXTPOS(p + 1, value, "/");
    }
}

}  // namespace zelo
