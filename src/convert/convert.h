// A plain-text file made the text of a document in one pass, as its blocks come: its bytes
// read as characters, terminal escape sequences and backspace overstrike turned into the plain
// text, the characters written in CP437 with look-alikes for those it lacks, and its lines
// ended CR LF with the index of their ends. The binder binds this text and the viewer shows a
// named file through it, so both show a file alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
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

// `bytes` in CP437, whole (the conversion below on one block). Auto takes valid UTF-8 as UTF-8
// and anything else as Windows-1252; CP437 takes the bytes as they are, escapes and backspaces
// included. Otherwise terminal escape sequences are dropped and backspace overstrike becomes
// the plain text, and a character CP437 lacks becomes its look-alike where there is one,
// otherwise "?", counted in the report by the line of the text that it is on.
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
    // With Conversion::tracksSources: entry i (from 1) is the input offset from which line i's
    // bytes are the input's own, unchanged, or -1 when the conversion made them.
    std::vector<int64_t> lineSources;
};

// CP437 text with every line ended by CR LF (LF and lone CR become CR LF, a last line without
// an end gets one), tabs expanded to every 8th column unless `keepTabs`, then the byte 26.
BoundText bindText(const Text& cp437, bool keepTabs);

// ---- One conversion, block by block ----------------------------------------------------------

// What the conversion needs to know of a character beyond ASCII, kept once looked up.
struct CharacterFacts {
    uint32_t codePoint = UINT32_MAX;
    int32_t lookAlikeRun = -1;  // in the generated table, or -1: CP437 has nothing like it
    uint8_t combiningClass = 0;
    bool standsAlone = false;  // class 0, its own composition, and joins nothing before it
};

// A text converted as its blocks come, holding nothing but the result: a UTF-8 sequence, a
// CR LF pair, an escape sequence, an overstrike or an accent may be cut between two blocks.
// Auto is decided by whoever reads: it starts as UTF-8 with `restartable`, which stops at the
// first byte that is no UTF-8 (`notUtf8`) so that the input can be converted again from its
// start as Windows-1252, the whole text one encoding.
struct Conversion {
    // What is asked, set before the first block.
    Encoding encoding = Encoding::Utf8;  // not Auto
    bool restartable = false;            // UTF-8 that is not: stop, no error
    bool binding = true;                 // lines ended CR LF into `bound`; else CP437 into `text`
    bool keepTabs = false;
    int64_t lineLimit = 0;       // binding: the lines kept; a line past them stops the conversion
    int64_t byteLimit = 0;       // binding: the text bytes kept; more stops it (0: no limit)
    bool tracksSources = false;  // binding: each line says whether its bytes are the input's

    // What came of it.
    BoundText bound;
    Text text;
    ConversionReport report;
    std::string error;          // strict UTF-8 that is not
    bool stopped = false;       // nothing more is taken: an error, notUtf8, a limit reached
    bool notUtf8 = false;       // restartable UTF-8 met a byte that is no UTF-8 (report.invalidAt)
    bool overLines = false;     // a line past lineLimit came
    bool overBytes = false;     // the text grew past byteLimit
    int64_t textHandedOut = 0;  // bytes of the bound text taken away by conversionHandOut

    // Where it stands between blocks.
    int64_t offset = 0;  // input bytes taken so far
    unsigned char sequence[4] = {};
    size_t sequenceHeld = 0;       // bytes of a UTF-8 sequence cut by the block's end
    int64_t sequenceAt = 0;        // the offset of its lead byte
    bool atStart = true;           // a byte order mark may come
    size_t markHeld = 0;           // bytes of it so far
    std::vector<uint32_t> escape;  // an escape sequence not yet ended
    uint32_t held = 0;             // the last plain character, while an overstrike may replace it
    bool holding = false;
    bool afterBackspace = false;
    int64_t plainLine = 1;  // lines of the plain text, for the overstrike count
    bool plainAfterCr = false;
    int64_t overstruckLine = 0;
    std::vector<uint32_t> segment;  // a letter and its accents, decomposed, not yet composed
    bool segmentWhole = false;  // its one character is not taken apart: it is its own composition
    std::vector<CharacterFacts> facts;  // what the characters met are, by code point, a cache
    std::vector<uint32_t> decomposed;   // the character being composed, taken apart
    std::unordered_map<uint32_t, size_t> unmappedEntry;  // code point: its report.unmapped
    std::vector<int64_t> lastLine;  // per entry of report.unmapped: the last line counted
    int64_t textLine = 1;           // not binding: lines of the CP437 text, counted as bound
    bool textAfterCr = false;
    int64_t column = 0;
    bool lineOpen = false;     // bytes since the last line end
    bool lineCopied = true;    // tracksSources: every byte of the open line came from the input
    int64_t lineFrom = -1;     // the input offset of its first byte, -1 before that byte
    int64_t lineNext = 0;      // and of the byte after its last
    bool skipLf = false;       // the last byte ended a line with CR
    bool endMarkHeld = false;  // a byte 26, dropped if it is the text's last
};

// Made ready: the index starts, and a bound text of about `expected` bytes is reserved.
void conversionStart(Conversion& conversion, size_t expected);
void conversionFeed(Conversion& conversion, const char* bytes, size_t length);
// The input ended: what was held is converted, the last line ended, the end mark written.
void conversionFinish(Conversion& conversion);
// The bound text so far has been written away by whoever reads: it is dropped, and the
// positions of the lines after it go on from its length.
void conversionHandOut(Conversion& conversion);
// The same for the text of the lines ended so far: the open line's bytes stay.
void conversionHandOutLines(Conversion& conversion);

}  // namespace zelo
