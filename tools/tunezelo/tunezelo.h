// tunezelo, the binder and configurator: what its parts share. A program file in memory with
// its image end and slots, the document text made ready for binding with a report of what the
// conversion changed, the logo block, and the one way out on an error (a one-line message,
// exit code 1, nothing written).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert.h"

namespace zelo::tunezelo {

using Bytes = std::string;

// ---- Messages (output.cpp) ------------------------------------------------------------------

// Called first: a file-size limit becomes a write error, running out of memory a one-line
// error, and a signal that ends the run removes the temporary file replaceFile is writing.
void prepareSignals();

[[noreturn]] void fail(const std::string& message);
// Notes and warnings are kept until reportWarnings, which the commands call once they have
// succeeded: a failed run says one thing, its error.
void note(const std::string& message);
void warn(const std::string& message);
void reportWarnings();

// ---- What tunezelo says about itself (help.cpp) ----------------------------------------------

// The overview for "", a command's own help, or "" for a word that is no command.
std::string helpText(const std::string& command);
int printHelp(const std::string& command);
int printVersion();
// Flushes standard output: 0, or a failure when the output could not be written.
int finishOutput();

// What show tells of every bound copy.
extern const char* const CopyCare;

// ---- Files (output.cpp) ---------------------------------------------------------------------

// A document read, with what the binder needs to know of it besides its text.
struct InputFile {
    std::string name;      // as messages name it: the path, or "standard input"
    bool regular = false;  // a regular file, whose modification time is its date
    time_t modified = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// The whole regular file; fails with a one-line message when it is missing, not a regular
// file or unreadable. `role` names it in the message ("program", "logo file").
Bytes readWholeFile(const std::string& path, const std::string& role);

// The bound text written away as it is converted, to an unnamed file in the folder of the
// copy, so that neither the text nor its writing waits in memory; fd -1 where the system has
// no such files, and the text stays in the conversion.
struct TextSpool {
    int fd = -1;
    std::string copy;   // the copy it is for, as messages name it
    int64_t bytes = 0;  // written to it
};

TextSpool openTextSpool(const std::string& copy);

// A document (a regular file, a pipe or FIFO, or standard input for "-") converted into
// `conversion` as it is read, in blocks, its text into `spool`: Auto decides on the whole
// document. Reading stops at a line past what a copy holds (overLines) or a text too large
// (overBytes).
InputFile readDocument(const std::string& path, Encoding encoding, bool keepTabs,
                       Conversion& conversion, TextSpool& spool);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so that `path`
// is either untouched or complete. A failure removes the temporary file and fails. A symbolic
// link is written through to its target; a directory, device, FIFO or socket is refused.
void replaceFile(const std::string& path, const Bytes& bytes, unsigned mode);
// The same, the file made of `parts` one after the other, then what `spool` holds.
void replaceFile(const std::string& path, const std::vector<std::string_view>& parts, unsigned mode,
                 const TextSpool* spool = nullptr);

// Fails when `output` is the file `input` names or was read from, so an output never
// replaces an input.
void refuseSameFile(const std::string& output, const std::string& input, const std::string& role);
void refuseSameFile(const std::string& output, const InputFile& input, const std::string& role);

// ---- What the conversion tells (notes.cpp) --------------------------------------------------

// The conversion itself (convert/convert.h) is the viewer's too, so a copy shows its document
// as the viewer shows the file.

bool parseEncoding(const std::string& word, Encoding& encoding);

// "U+2603 SNOWMAN": how a warning names a character.
std::string characterName(uint32_t codePoint);

// The notes and warnings a report calls for, each one message; `what` names the text,
// `byLine` adds the lines each character is on.
std::vector<std::string> conversionNotes(const ConversionReport& report, const std::string& what);
std::vector<std::string> conversionWarnings(const ConversionReport& report, const std::string& what,
                                            bool byLine);

// The warning for lines wider than the viewer shows, or "" when there are none.
std::string wideLinesWarning(const BoundText& bound, const std::string& what);

// ---- Program files (program.cpp) ------------------------------------------------------------

struct SlotShape {
    const char* label;  // as `show` names it
    const char* lead;
    int32_t field;
    const char* trail;
    const char* unbound;  // the field as the program is built, before any bind
};

constexpr int SlotCount = 4;
enum SlotId { NameSlot, TitleSlot, DateSlot, OptionSlot };
extern const SlotShape slotShapes[SlotCount];

struct ProgramFile {
    std::string path;
    Bytes bytes;  // the whole file
    int32_t imageEnd = 0;
    size_t slotAt[SlotCount] = {};  // offset of each slot's leading marker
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

// Whether a program without a document was bound once: a bind rewrites the name, title and
// date, so a program that carries none of its own values there but no document behind its
// image lost that document to a tool that rewrote the file.
bool lostItsDocument(const ProgramFile& program, const BoundFigures& figures);

// The running tunezelo's own file, which no output may replace.
std::string ownProgram();

// ---- Targets (targets.cpp) -----------------------------------------------------------------

// The program a bind binds: the image at `programPath` when one is given, else the image of
// the target `targetName` (the machine tunezelo runs on when ""), found as `targets` lists
// it. A named target must be the image's own; a program given by path that is not static
// is bound with a warning.
ProgramFile programForBind(const std::string& programPath, const std::string& targetName);

// The copy's file name for the program: a Windows copy named without an extension gets ".exe",
// and a note says so.
std::string copyNameFor(const ProgramFile& program, const std::string& copy);

// The target named by the program's header ("unknown" for none), as `show` tells it.
const char* targetNameOf(const ProgramFile& program);

// Where an installation puts the image of each target (DIR/TARGET/zelo).
std::string installedImages();

// The targets command: each target, the image found for it and where, and what it opens on.
int listTargets(const std::vector<std::string>& words);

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
