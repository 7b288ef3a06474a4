// tunezelo, the binder and configurator: what its parts share. A program file in memory with
// its image end and slots, the document text made ready for binding, the logo block, and the
// one way out on an error (a one-line message, exit code 1, nothing written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelo::tunezelo {

using Bytes = std::string;

// ---- Messages (output.cpp) ------------------------------------------------------------------

[[noreturn]] void fail(const std::string& message);
// A warning is kept until reportWarnings, which the commands call once they have succeeded.
void warn(const std::string& message);
void reportWarnings();

// "1 character" or "N characters" of `what` that CP437 lacks.
std::string unmappedWarning(int64_t count, const std::string& what);

// ---- Files (output.cpp) ---------------------------------------------------------------------

// The whole file; fails with a one-line message when it is missing, not a regular file or
// unreadable. `role` names it in the message ("document", "program").
Bytes readWholeFile(const std::string& path, const std::string& role);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so that `path`
// is either untouched or complete. A failure removes the temporary file and fails.
void replaceFile(const std::string& path, const Bytes& bytes, unsigned mode);

// Fails when `a` and `b` name one existing file, so an output never replaces an input.
void refuseSameFile(const std::string& output, const std::string& input, const std::string& role);

// ---- Character sets (convert.cpp) -----------------------------------------------------------

enum class Encoding { Auto, Utf8, Cp437, Latin1 };

bool parseEncoding(const std::string& word, Encoding& encoding);

// `bytes` in CP437: characters CP437 lacks become "?" and are counted in `unmapped`. Auto takes
// valid UTF-8 as UTF-8 and anything else as CP437; forced UTF-8 fails on invalid bytes, naming
// `what`.
Bytes toCp437(const Bytes& bytes, Encoding encoding, const std::string& what, int64_t& unmapped);

// ---- The document text (convert.cpp) --------------------------------------------------------

// Positions are 64-bit here; the binder checks that the whole copy fits the 32-bit positions
// of the index before it writes them.
struct BoundText {
    Bytes text;                      // lines ending CR LF, then the byte 26
    std::vector<int64_t> lineEnds;   // entry 0 = -1; entry i = text position of line i's CR
    int64_t widest = 0;
};

// CP437 text with every line ended by CR LF (LF and lone CR become CR LF, a last line without
// an end gets one), tabs expanded to every 8th column unless `keepTabs`, then the byte 26.
BoundText bindText(const Bytes& cp437, bool keepTabs);

// ---- Program files (program.cpp) ------------------------------------------------------------

struct SlotShape {
    const char* label;       // as `show` names it
    const char* lead;
    int32_t field;
    const char* trail;
};

constexpr int SlotCount = 4;
enum SlotId { NameSlot, TitleSlot, DateSlot, OptionSlot };
extern const SlotShape slotShapes[SlotCount];

struct ProgramFile {
    std::string path;
    Bytes bytes;                     // the whole file
    int32_t imageEnd = 0;
    size_t slotAt[SlotCount] = {};   // offset of each slot's leading marker
};

// Reads a ZELO program or bound copy: its image end and its four slots, each found exactly
// once by its whole shape inside the image. Fails when the file is no such program.
ProgramFile readProgram(const std::string& path);

// The slot's whole text as it stands, and its field rewritten with `value` padded with blanks
// (fails when the value is longer than the field).
Bytes slotText(const ProgramFile& program, SlotId slot);
void setSlotField(ProgramFile& program, SlotId slot, const Bytes& value, const std::string& what);

// Fails unless every slot's shape still occurs exactly once in the image.
void checkSlotsUnique(const ProgramFile& program);

// What is bound behind the image, checked as the copy itself checks it when it starts.
struct BoundFigures {
    bool bound = false;
    int32_t lines = 0;
    int32_t widest = 0;
    int32_t textBytes = 0;
    int32_t logoGlyphs = 0;
};

BoundFigures boundFigures(const ProgramFile& program);

// ---- Blocks (logo.cpp) -----------------------------------------------------------------------

void appendLe16(Bytes& out, int32_t value);
void appendLe32(Bytes& out, int32_t value);

// A LogoBlock without glyphs and text.
Bytes emptyLogoBlock();

// Whether `bytes` are exactly one well-formed LogoBlock.
bool isLogoBlock(const Bytes& bytes);

// A LogoBlock from a picture of 16 lines, each up to 8 x codes columns, "#" lit.
Bytes logoFromPicture(const Bytes& picture, const std::vector<int32_t>& codes,
                      const std::string& what);

// "221,222,224" as codes 0-255, one to five of them.
bool parseCodes(const std::string& list, std::vector<int32_t>& codes);

}  // namespace zelo::tunezelo
