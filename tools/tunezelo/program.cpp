// Program files as tunezelo sees them: where the image ends, where its four slots stand (each
// found by its whole shape inside the image, exactly once, so a document that quotes a marker
// cannot mislead it), and the figures of what is bound behind the image.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "format/layout.h"
#include "tunezelo.h"

namespace zelo::tunezelo {

// clang-format off
const SlotShape slotShapes[SlotCount] = {
    {"name", "<0>=<<", 8, ">>", "GAZEBO01"},
    {"title", "<1>=<<", 30, ">>", "Text file viewer             >"},
    {"date", "<2>=<<", 14, ">>", "01/01/19 01:13"},
    {"options", ">>>>", 25, "<<<<", "/-MONO /PLPT1: /DOS . ***"},
};
// clang-format on

namespace {

// The markers count as well as the field: the name slot is 6 + 8 + 2 = 16 bytes, the options slot
// 4 + 25 + 4 = 33.
size_t slotLength(const SlotShape& shape) {
    return std::strlen(shape.lead) + static_cast<size_t>(shape.field) + std::strlen(shape.trail);
}

// The offsets, inside the first `imageEnd` bytes, where the slot's whole shape stands.
std::vector<size_t> shapeMatches(const Bytes& bytes, size_t imageEnd, const SlotShape& shape) {
    std::vector<size_t> matches;
    size_t lead = std::strlen(shape.lead);
    size_t length = slotLength(shape);
    // The search resumes one byte after each hit, so overlapping leads are tried too: a run of
    // five ">" gives the options lead two starts. Hits only move forward, so the first one whose
    // slot would cross imageEnd ends the loop.
    for (size_t at = bytes.find(shape.lead); at != Bytes::npos && at + length <= imageEnd;
         at = bytes.find(shape.lead, at + 1)) {
        // Only the markers are compared, never the field between them, so a slot is still found
        // after its value has been rewritten.
        if (bytes.compare(at + lead + static_cast<size_t>(shape.field), std::strlen(shape.trail),
                          shape.trail) == 0)
            matches.push_back(at);
    }
    return matches;
}

[[noreturn]] void damaged(const ProgramFile& program, const std::string& what) {
    fail(program.path + ": damaged document layout: " + what);
}

// Whether `count` bytes from `at` lie inside the file.
bool inside(const ProgramFile& program, int64_t at, int64_t count) {
    // The sum is made in 64 bits, so a length read from a damaged file cannot overflow it.
    return at >= 0 && count >= 0 && at + count <= static_cast<int64_t>(program.bytes.size());
}

}  // namespace

ProgramFile readProgram(const std::string& path) {
    ProgramFile program;
    program.path = path;
    program.bytes = readWholeFile(path, "program");
    // This limit lets the int32_t offsets and sizes kept for the file, such as imageEnd and
    // textBytes, hold any position in it.
    if (program.bytes.size() > static_cast<size_t>(INT32_MAX))
        fail(path + " is too large for a ZELO program");
    program.imageEnd = imageEndOf(layoutInMemory(program.bytes));
    // Must come before the cast to size_t below, which would turn a negative end into a huge
    // search limit.
    if (program.imageEnd < 0) fail(path + " is not a ZELO program: no executable image found");
    for (int slot = 0; slot < SlotCount; ++slot) {
        std::vector<size_t> matches =
            shapeMatches(program.bytes, static_cast<size_t>(program.imageEnd), slotShapes[slot]);
        if (matches.empty())
            fail(path + " is not a ZELO program: it has no " + slotShapes[slot].label + " slot");
        if (matches.size() > 1)
            fail(path + " holds " + std::to_string(matches.size()) + " " + slotShapes[slot].label +
                 " slots; none can be rewritten safely");
        program.slotAt[slot] = matches[0];
    }
    return program;
}

Bytes slotText(const ProgramFile& program, SlotId slot) {
    return program.bytes.substr(program.slotAt[slot], slotLength(slotShapes[slot]));
}

void setSlotField(ProgramFile& program, SlotId slot, const Bytes& value, const std::string& what) {
    const SlotShape& shape = slotShapes[slot];
    // The padding below subtracts unsigned sizes and would wrap round for a longer value.
    if (value.size() > static_cast<size_t>(shape.field))
        fail(what + " is " + std::to_string(value.size()) + " characters long; the " + shape.label +
             " field holds " + std::to_string(shape.field));
    // The field keeps its exact width, a two-character name gaining six blanks, so the replacement
    // moves no byte and imageEnd and every slotAt stay valid.
    Bytes field = value + Bytes(static_cast<size_t>(shape.field) - value.size(), ' ');
    program.bytes.replace(program.slotAt[slot] + std::strlen(shape.lead), field.size(), field);
}

// To be called after the setSlotField calls, since a value can itself form a slot: the
// 30-character title has room for a whole 16-character name slot, and readProgram would then
// refuse the copy.
void checkSlotsUnique(const ProgramFile& program) {
    for (int slot = 0; slot < SlotCount; ++slot) {
        size_t count =
            shapeMatches(program.bytes, static_cast<size_t>(program.imageEnd), slotShapes[slot])
                .size();
        if (count != 1)
            fail(std::string("the new values would leave ") + std::to_string(count) + " " +
                 slotShapes[slot].label + " slots in the program; choose other values");
    }
}

// Walks the blocks in file order: logo block at imageEnd, index block, then text to the end of the
// file. Each length is checked before it is used to reach the next block. With imageEnd 600, a
// 50-byte logo block, a 100-byte index block and a file of 1000 bytes, the index starts at 650,
// room is 350 and textBytes is 250.
BoundFigures boundFigures(const ProgramFile& program) {
    BoundFigures figures;
    int64_t size = static_cast<int64_t>(program.bytes.size());
    int64_t logoAt = program.imageEnd;
    // Nothing behind the image is no error: the figures stay zero and bound stays false.
    if (logoAt >= size) return figures;
    figures.bound = true;

    if (!inside(program, logoAt, 4)) damaged(program, "the logo block is cut off");
    int32_t logoLength = le32At(program.bytes, static_cast<size_t>(logoAt));
    // The length counts its own four bytes, so a smaller one is damage.
    if (logoLength < 4 || !inside(program, logoAt, logoLength))
        damaged(program, "the logo block runs past the end of the file");
    Bytes logo = program.bytes.substr(static_cast<size_t>(logoAt), static_cast<size_t>(logoLength));
    if (!isLogoBlock(logo)) damaged(program, "the logo block is malformed");
    // Without the cast, a count above 127 would come out negative where char is signed.
    figures.logoGlyphs = static_cast<unsigned char>(logo[5]);

    int64_t indexAt = logoAt + logoLength;
    size_t at = static_cast<size_t>(indexAt);
    int64_t room = size - indexAt;
    // Near the end of the file substr returns fewer bytes than asked, so indexHeadDamage has to
    // pass the head before any number is read from it.
    Bytes head = program.bytes.substr(at, static_cast<size_t>(IndexBlockFixed));
    if (const char* damage = indexHeadDamage(head, room)) damaged(program, damage);
    int32_t blockLength = le32At(head, 0);
    figures.lines = le16At(head, 4);
    figures.widest = le32At(head, 6);
    figures.textBytes = static_cast<int32_t>(room - blockLength);
    // What follows the fixed head in the index block is the line ends, checked against both the
    // line count and the text size.
    Bytes ends = program.bytes.substr(at + IndexBlockFixed,
                                      static_cast<size_t>(blockLength - IndexBlockFixed));
    if (const char* damage = lineEndsDamage(ends, figures.lines, figures.textBytes))
        damaged(program, damage);
    return figures;
}

bool lostItsDocument(const ProgramFile& program, const BoundFigures& figures) {
    if (figures.bound) return false;
    for (SlotId slot : {NameSlot, TitleSlot, DateSlot}) {
        const SlotShape& shape = slotShapes[slot];
        // One field that still equals its built-in value settles the answer as false, so even a
        // copy deliberately named GAZEBO01 is not reported as having lost its document.
        if (program.bytes.compare(program.slotAt[slot] + std::strlen(shape.lead),
                                  static_cast<size_t>(shape.field), shape.unbound) == 0)
            return false;
    }
    return true;
}

}  // namespace zelo::tunezelo
