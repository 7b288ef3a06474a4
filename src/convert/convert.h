// A plain-text file made the text of a document: its bytes read as characters, terminal escape
// sequences and backspace overstrike turned into the plain text, the characters written in
// CP437 with look-alikes for those it lacks, and its lines ended CR LF with the index of their
// ends. The binder binds this text and the viewer shows a named file through it, so both show
// a file alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bytes/bytes.h"

namespace zelo {

enum class Encoding { Auto, Utf8, Windows1252, Latin1, Cp437 };

// One character that CP437 has nothing like, as a warning names it.
struct Unmapped {
    uint32_t codePoint = 0;
    int64_t count = 0;
    std::vector<int64_t> firstLines;  // up to FirstLinesNamed line numbers, 1-based
    int64_t lines = 0;                // how many lines it is on
};

constexpr size_t FirstLinesNamed = 3;

// What the conversion changed that the user may be told about.
struct ConversionReport {
    Encoding readAs = Encoding::Utf8;
    int64_t invalidAt = -1;       // auto: the first byte that is not UTF-8 (0-based), or -1
    int64_t overstruckLines = 0;  // lines holding backspace overstrike
    int64_t escapeSequences = 0;  // terminal escape sequences dropped
    int64_t unmappedTotal = 0;
    std::vector<Unmapped> unmapped;  // in the order of their first appearance
};

struct Cp437Text {
    Text text;
    ConversionReport report;
    std::string error;  // not empty: the bytes cannot be read as asked
};

// `bytes` in CP437. Auto takes valid UTF-8 as UTF-8 and anything else as Windows-1252; CP437
// takes the bytes as they are. Terminal escape sequences are dropped and backspace overstrike
// becomes the plain text. A character CP437 lacks becomes its look-alike where there is one,
// otherwise "?", and is counted in the report by the line of the text that it is on.
Cp437Text toCp437(const Text& bytes, Encoding encoding);

// The character a byte stands for in Windows-1252 or Latin-1 (any other encoding: the byte's
// own number).
uint32_t singleByteCodePoint(unsigned char byte, Encoding encoding);

// The CP437 form of one character that is not ASCII: its own code, a look-alike of one or
// more characters, nothing for a character that shows nothing, or false when CP437 has
// nothing like it.
bool cp437LookAlike(uint32_t codePoint, Text& form);

// The widest line the viewer shows whole, in columns.
constexpr int64_t ReachableColumns = 32766;

// Positions are 64-bit here; whoever lays the text out checks that it fits the 32-bit
// positions of the line index.
struct BoundText {
    Text text;                      // lines ending CR LF, then the byte 26
    std::vector<int64_t> lineEnds;  // entry 0 = -1; entry i = text position of line i's CR
    int64_t widest = 0;
    int64_t tooWide = 0;                // lines wider than ReachableColumns
    std::vector<int64_t> firstTooWide;  // the first FirstLinesNamed of them
};

// CP437 text with every line ended by CR LF (LF and lone CR become CR LF, a last line without
// an end gets one), tabs expanded to every 8th column unless `keepTabs`, then the byte 26.
BoundText bindText(const Text& cp437, bool keepTabs);

}  // namespace zelo
