// The option slot's words: the binder's upper-casing and its check of each word, which must
// refuse every word the copy would take for a file name, a list file or its help.
#include "format/slots.h"

#include <gtest/gtest.h>

using namespace zelo;

namespace {

TEST(OptionSlotWords, OnlyTheLettersAToZAreUpperCased) {
    EXPECT_EQ(optionSlotWords("/mono -plpt2: /-dos ."), "/MONO -PLPT2: /-DOS .");
    // CP437 letters stay: the copy's command line upper-cases a to z alone.
    EXPECT_EQ(optionSlotWords("/p\x82\x84 \x81"), "/P\x82\x84 \x81");
}

TEST(OptionSlotWords, TheWordsTheCopyTakesAsOptions) {
    struct Case {
        const char* word;
        bool taken;
    };
    // clang-format off
    const Case cases[] = {
        {"/MONO", true}, {"-MONO", true}, {"--MONO", true}, {"/-MONO", true}, {"/COLOR", true},
        {"/-COLOR", true}, {"-COLOR", true}, {"/-I", true}, {"--I", true}, {"/DOS", true},
        {"/-DOS", true}, {"-DOS", true}, {".", true}, {"***", true}, {"*", true}, {"", true},
        {"/P", true}, {"/PLPT2:", true}, {"-P5", true}, {"/25", true}, {"-25", true},
        {"/2.5", true}, {"/0.4", true}, {"/12X", true}, {"/+3", true}, {"/&H10", true},
        {"/\t7", true}, {"/99999", true},
        // A line number of 0 or below is no start line: the copy takes it for a file name.
        {"/0", false}, {"/-5", false}, {"/1E-999", false}, {"/", false}, {"-", false},
        {"/.", false}, {"-.", false}, {"..", false}, {"/MONOX", false}, {"/mono", false},
        {"/X", false}, {"DOC.TXT", false}, {"@LIST", false}, {"@", false},
        {"/?", false}, {"-?", false}, {"/HELP", false}, {"-HELP", false}, {"HELP", false},
        {"HELPME", false}, {"**.", false}, {"/MONO\t/-I", false},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(isOptionSlotWord(c.word), c.taken) << c.word;
}

TEST(OptionSlotWords, TheFirstRefusedWordIsNamed) {
    EXPECT_EQ(refusedOptionSlotWord("/-MONO /PLPT1: /DOS . ***"), "");
    EXPECT_EQ(refusedOptionSlotWord("   "), "");
    EXPECT_EQ(refusedOptionSlotWord(""), "");
    EXPECT_EQ(refusedOptionSlotWord("  /MONO   /X /Y  "), "/X");
    EXPECT_EQ(refusedOptionSlotWord("/MONO /-DOS /X /Y /Z"), "/X");
    EXPECT_EQ(refusedOptionSlotWord("/25 NOTES.TXT"), "NOTES.TXT");
    EXPECT_EQ(refusedOptionSlotWord("/MONO HELP"), "HELP");
}

}  // namespace
