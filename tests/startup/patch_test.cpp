// The patch area: the readers strip the markers by position and trim as each slot needs, and
// the built zelo holds each slot's whole shape exactly once, where the binder can find it.
#include "startup/patch.h"

#include <gtest/gtest.h>

#include <string>

#include "../fixtures/bound_copy.h"

using namespace zelo;

namespace {

struct NameCase {
    const char* slot;
    const char* programName;
};

TEST(PatchReaders, NameIsTrimmedAtBothEnds) {
    // clang-format off
    const NameCase cases[] = {
        {"<0>=<<GAZEBO01>>", "GAZEBO01"},
        {"<0>=<<   ZELO >>", "ZELO"},
        {"<0>=<<        >>", ""},
        {"<0>=<<A B     >>", "A B"},
    };
    // clang-format on
    for (const NameCase& c : cases)
        EXPECT_EQ(slotProgramName(c.slot), c.programName) << "slot " << c.slot;
}

TEST(PatchReaders, TitleAndDateKeepLeadingBlanksAndTheirLastCharacter) {
    EXPECT_EQ(slotTitle("<1>=<<Text file viewer             >>>"),
              "Text file viewer             >");
    EXPECT_EQ(slotTitle("<1>=<<   Indented title           >>"), "   Indented title");
    EXPECT_EQ(slotTitle("<1>=<<                              >>"), "");
    EXPECT_EQ(slotTitle("<2>=<<01/01/19 01:13>>"), "01/01/19 01:13");
}

TEST(PatchReaders, OptionFieldIsTakenWhole) {
    EXPECT_EQ(slotOptions(">>>>/-MONO /PLPT1: /DOS . ***<<<<"), "/-MONO /PLPT1: /DOS . ***");
    EXPECT_EQ(slotOptions(">>>>                         <<<<"), std::string(25, ' '));
}

TEST(PatchArea, HoldsTheValuesOfThisSystem) {
    PatchArea slots = patchArea();
    EXPECT_EQ(slots.nameSlot, "<0>=<<GAZEBO01>>");
    EXPECT_EQ(slots.titleSlot, "<1>=<<Text file viewer             >>>");
    EXPECT_EQ(slots.dateSlot, "<2>=<<01/01/19 01:13>>");
    EXPECT_EQ(slots.optionSlot, ">>>>/-MONO /PLPT1: /DOS . ***<<<<");
    EXPECT_EQ(slotProgramName(slots.nameSlot), "GAZEBO01");
}

// The plain program knows itself by the slots the build gave it; a binder's title or date
// makes it a copy, whatever else the slots hold.
TEST(PatchArea, TheSlotsAsBuiltAreKnownFromAnyBindersSlots) {
    PatchArea slots = patchArea();
    EXPECT_TRUE(slotsAsBuilt(slots.titleSlot, slots.dateSlot));
    EXPECT_FALSE(slotsAsBuilt("<1>=<<Text file viewer             >>>", "<2>=<<01/01/19 01:14>>"));
    EXPECT_FALSE(slotsAsBuilt("<1>=<<notes.txt                     >>", slots.dateSlot));
}

// How often a slot's whole shape (leading marker, a field of the slot's length, trailing
// marker) stands in `bytes`.
size_t shapeCount(const std::string& bytes, const std::string& lead, size_t field,
                  const std::string& trail) {
    size_t count = 0;
    for (size_t at = bytes.find(lead); at != std::string::npos; at = bytes.find(lead, at + 1))
        if (bytes.compare(at + lead.size() + field, trail.size(), trail) == 0) ++count;
    return count;
}

TEST(PatchArea, BuiltZeloHoldsEachSlotShapeOnce) {
    std::string zelo = fixture::readFile(fixture::ZeloProgram);
    ASSERT_FALSE(zelo.empty()) << "the zelo program is not built in " ZELO_BINARY_DIR;
    struct Shape {
        const char* lead;
        size_t field;
        const char* trail;
        const char* value;
    };
    // clang-format off
    const Shape shapes[] = {
        {"<0>=<<", 8, ">>", "<0>=<<GAZEBO01>>"},
        {"<1>=<<", 30, ">>", "<1>=<<Text file viewer             >>>"},
        {"<2>=<<", 14, ">>", "<2>=<<01/01/19 01:13>>"},
        {">>>>", 25, "<<<<", ">>>>/-MONO /PLPT1: /DOS . ***<<<<"},
    };
    // clang-format on
    for (const Shape& shape : shapes) {
        EXPECT_EQ(shapeCount(zelo, shape.lead, shape.field, shape.trail), 1u)
            << "shape of " << shape.value;
        EXPECT_NE(zelo.find(shape.value), std::string::npos) << shape.value;
    }
}

}  // namespace
