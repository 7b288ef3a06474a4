// The key decoder as a table: the bytes a terminal sends and the key texts they must give,
// whole and split across two reads; unknown sequences swallowed; the lone ESC resolved by
// explicit time passed; the mouse reports mapped into the driver's plane.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zelo {
namespace {

// Each check here feeds raw bytes to a fresh KeyDecoder with keysFeed and compares what collects
// in its queues: keys in keys, mouse reports in reports, mode answers in modes. Key lists are
// compared as the text that show makes, after keyAsRead has settled how an ambiguous character
// counts. A scan-code key is two bytes, NUL and the code, as scan builds it. No clock runs:
// waiting is simulated with keysTimePassed, and mouse reports change a MouseState when mouseApply
// is called. The terminalKeys table lives outside the decoder, so a test that fills it has to
// empty it again.
std::string scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

// Key texts as a readable list: "Sxx" for a scan code, the character's code otherwise.
std::string show(const std::deque<std::string>& keys) {
    std::ostringstream out;
    for (const std::string& key : keys) {
        // Scan-code keys are told from text by their leading NUL, so scan(72) prints as "S72 " and
        // "q" as "113 ". The unsigned casts keep codes from 128 up positive: scan(132) is S132
        // even where char is signed.
        if (key.size() == 2 && key[0] == '\0')
            out << 'S' << int(static_cast<unsigned char>(key[1])) << ' ';
        else
            for (unsigned char c : key) out << int(c) << ' ';
    }
    // Every number is followed by a blank, the last one too, which is why literal expectations
    // such as "97 98 " end in one. Boundaries between plain characters are not shown: one key "ab"
    // and the two keys "a", "b" give the same text.
    return out.str();
}

// Lets an expectation be written in braces, as in show({scan(48), "x"}), and gives the same form
// as the decoder's own deque, so the two compare as strings.
std::string show(std::initializer_list<std::string> keys) {
    return show(std::deque<std::string>(keys));
}

// The keys as a prompt reads them, where every character is typed text.
std::deque<std::string> typed(const std::deque<std::string>& keys) {
    std::deque<std::string> asTyped;
    // False asks for the reading as typed text; true would ask for the reading as a command, where
    // the same key can come out as an Alt scan code.
    for (const std::string& key : keys) asTyped.push_back(keyAsRead(key, false));
    return asTyped;
}

// One read and no time passed, so a start that is still held back adds nothing to the result. The
// bytes given here must be complete sequences, or be settled by the bytes that follow them.
std::string decode(const std::string& bytes) {
    KeyDecoder decoder;
    keysFeed(decoder, bytes);
    return show(typed(decoder.keys));
}

struct KeyCase {
    const char* name;
    // In the table a literal is split, as in "\x1b" "b", where the next character is a hex digit;
    // unsplit, the escape would take it in as part of its number. "\x1bm" needs no split because m
    // is not one.
    std::string bytes;
    // The expected keys run together without separators; empty means that the bytes must give no
    // key.
    std::string key;
};

// clang-format off
const KeyCase keyCases[] = {
    {"letter", "a", "a"},
    {"DEL is Backspace", "\x7f", "\b"},
    {"BS is Backspace", "\b", "\b"},
    {"CR is Enter", "\r", "\r"},
    {"LF is Enter", "\n", "\r"},
    {"Tab", "\t", "\t"},
    {"Ctrl-F", "\x06", "\x06"},
    {"Ctrl-P", "\x10", "\x10"},
    {"Up", "\x1b[A", scan(72)},
    {"Down", "\x1b[B", scan(80)},
    {"Right", "\x1b[C", scan(77)},
    {"Left", "\x1b[D", scan(75)},
    {"Up, application mode", "\x1bOA", scan(72)},
    {"Left, application mode", "\x1bOD", scan(75)},
    {"Home", "\x1b[H", scan(71)},
    {"End", "\x1b[F", scan(79)},
    {"Home, application mode", "\x1bOH", scan(71)},
    {"Home, VT220", "\x1b[1~", scan(71)},
    {"End, VT220", "\x1b[4~", scan(79)},
    {"Home, rxvt", "\x1b[7~", scan(71)},
    {"End, rxvt", "\x1b[8~", scan(79)},
    {"Ins", "\x1b[2~", scan(82)},
    {"Del", "\x1b[3~", scan(83)},
    {"PgUp", "\x1b[5~", scan(73)},
    {"PgDn", "\x1b[6~", scan(81)},
    {"Ctrl-Left", "\x1b[1;5D", scan(115)},
    {"Ctrl-Right", "\x1b[1;5C", scan(116)},
    {"Ctrl-PgUp", "\x1b[5;5~", scan(132)},
    {"Ctrl-PgDn", "\x1b[6;5~", scan(118)},
    {"Ctrl-Shift-Left", "\x1b[1;6D", scan(115)},
    {"Ctrl-Left, rxvt", "\x1bOd", scan(115)},
    {"Ctrl-Right, rxvt", "\x1bOc", scan(116)},
    {"Ctrl-PgUp, rxvt", "\x1b[5^", scan(132)},
    {"Ctrl-PgDn, rxvt", "\x1b[6^", scan(118)},
    {"Shift-PgUp, rxvt", "\x1b[5$", scan(73)},
    {"Shift-Up", "\x1b[1;2A", scan(72)},
    {"Alt-Up", "\x1b[1;3A", scan(152)},
    {"Meta-Up is Alt-Up", "\x1b[1;9A", scan(152)},
    {"Ctrl-Up", "\x1b[1;5A", scan(141)},
    {"Shift-Tab", "\x1b[Z", scan(15)},
    {"F1", "\x1bOP", scan(59)},
    {"F2", "\x1bOQ", scan(60)},
    {"F3", "\x1bOR", scan(61)},
    {"F4", "\x1bOS", scan(62)},
    {"F1, VT220", "\x1b[11~", scan(59)},
    {"F4, VT220", "\x1b[14~", scan(62)},
    {"F5", "\x1b[15~", scan(63)},
    {"F6", "\x1b[17~", scan(64)},
    {"F7", "\x1b[18~", scan(65)},
    {"F8", "\x1b[19~", scan(66)},
    {"F9", "\x1b[20~", scan(67)},
    {"F10", "\x1b[21~", scan(68)},
    {"F1, Linux console", "\x1b[[A", scan(59)},
    {"F5, Linux console", "\x1b[[E", scan(63)},
    {"Ctrl-F1", "\x1b[1;5P", scan(94)},
    {"Shift-F5", "\x1b[15;2~", scan(88)},
    {"Alt-F10", "\x1b[21;3~", scan(113)},
    {"keypad Enter", "\x1bOM", "\r"},
    {"keypad plus", "\x1bOk", "+"},
    {"keypad minus", "\x1bOm", "-"},
    {"keypad 7", "\x1bOw", "7"},
    {"Alt-M", "\x1bm", scan(50)},
    {"Alt-B", "\x1b" "b", scan(48)},
    {"Alt-C", "\x1b" "c", scan(46)},
    {"Alt-D", "\x1b" "d", scan(32)},
    {"Alt-P", "\x1bp", scan(25)},
    {"Alt-E", "\x1b" "e", scan(18)},
    {"Alt-R", "\x1br", scan(19)},
    {"Alt-J", "\x1bj", scan(36)},
    {"Alt-G", "\x1bg", scan(34)},
    {"Alt-U", "\x1bu", scan(22)},
    {"Alt-Q", "\x1bq", scan(16)},
    {"Alt-A", "\x1b" "a", scan(30)},
    {"Alt-L", "\x1bl", scan(38)},
    {"Alt-Z", "\x1bz", scan(44)},
    {"Alt-Shift-M", "\x1bM", scan(50)},
    {"Alt-1", "\x1b" "1", scan(120)},
    {"meta A, eighth bit", "\xc1", scan(30)},
    {"typed e-acute", "\xc3\xa9", "\x82"},
    {"typed box line", "\xe2\x94\x82", "\xb3"},
    {"typed sharp s", "\xc3\x9f", "\xe1"},
    {"typed u-umlaut", "\xc3\xbc", "\x81"},
    {"typed character the code page lacks", "\xe2\x82\xac", scan(255)},
    {"typed glyph of a control code is not that control", "\xe2\x99\xaa", scan(255)},
    {"Ctrl-C is Esc", "\x03", "\x1b"},
    {"broken UTF-8 is Alt and its continuation nothing", "\xe2\xb1x", scan(48) + "x"},
    {"a lead byte cut off by the next character's lead", "\xdf\xe2\x94\x82", "\xb3"},
    {"bracketed paste mark", "\x1b[200~", ""},
    {"mode report", "\x1b[?1036;2$y", ""},
    {"mode report then a key", "\x1b[?1036;0$yq", "q"},
    {"device attributes answer", "\x1b[?1;2c", ""},
    {"unknown CSI with parameters", "\x1b[99;99;99X", ""},
    {"unknown SS3", "\x1bO~", ""},
    {"unknown Linux console key", "\x1b[[Z", ""},
    {"unknown modified key", "\x1b[99;5~", ""},
    {"two keys in one read", "\x1b[A\x1b[Bq", scan(72) + scan(80) + "q"},
    {"unknown sequence then a key", "\x1b[200~x", "x"},
    {"CSI broken off by the next key", "\x1b[1\x1b[A", scan(72)},
    {"ESC ESC then Up", "\x1b\x1b[A", "\x1b" + scan(72)},
    {"ESC and a control", "\x1b\x01", "\x1b\x01"},
};
// clang-format on

// Scan-code texts in a case are two bytes each; the expected list is rebuilt from them.
std::deque<std::string> splitKeys(const std::string& keys) {
    std::deque<std::string> list;
    for (size_t i = 0; i < keys.size();) {
        // A NUL starts a two-byte key and any other byte is a key of its own. So scan(72) +
        // scan(80) + "q", five bytes, becomes three keys, and an empty string becomes an empty
        // list.
        size_t length = keys[i] == '\0' ? 2 : 1;
        list.push_back(keys.substr(i, length));
        i += length;
    }
    return list;
}

TEST(KeyDecoder, EachSequenceGivesItsKey) {
    for (const KeyCase& c : keyCases) EXPECT_EQ(decode(c.bytes), show(splitKeys(c.key))) << c.name;
}

// A sequence that arrives in two reads decodes as if it came in one, wherever it is cut.
TEST(KeyDecoder, SplitReadsResume) {
    for (const KeyCase& c : keyCases) {
        // Both parts are non-empty, so a one-byte case has no cut to try, while the six bytes of
        // "\x1b[1;5D" are cut in five places.
        for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
            // The same decoder must take both parts, because it carries the unfinished start from
            // one read to the next. No time passes between them, so an ESC at the cut is not
            // resolved as the Esc key.
            KeyDecoder decoder;
            keysFeed(decoder, c.bytes.substr(0, cut));
            keysFeed(decoder, c.bytes.substr(cut));
            EXPECT_EQ(show(typed(decoder.keys)), show(splitKeys(c.key)))
                << c.name << ", cut at " << cut;
            // -1 means that nothing is held back. Any other value would mean a leftover that a
            // later wait could still turn into an extra key.
            EXPECT_EQ(keysWaitLeft(decoder), -1) << c.name << ", cut at " << cut;
        }
    }
}

// A character U+0080-U+00FF is typed text in a prompt, and where a command is read on a
// terminal that has not confirmed that it sends Alt as ESC and the key, Alt and the character
// less 80h: xterm's eightBitInput sends Alt-M as U+00ED.
TEST(KeyDecoder, EighthBitCharactersAreAltWhereACommandIsRead) {
    // Worked example: C3 AD is U+00ED, and EDh less 80h is 6Dh, "m", so a command gets Alt-M, scan
    // code 50, while a prompt gets the code page's A1h. U+00A0 less 80h is a blank, which has no
    // Alt key, so both readings stay FFh.
    struct Case {
        const char* name;
        std::string bytes;
        std::string typedKey, commandKey;
    };
    // clang-format off
    const Case cases[] = {
        {"U+00ED, Alt-M", "\xc3\xad", "\xa1", scan(50)},
        {"U+00E2, Alt-B", "\xc3\xa2", "\x83", scan(48)},
        {"U+00E3, Alt-C, a letter CP437 lacks", "\xc3\xa3", scan(255), scan(46)},
        {"U+00FF, Alt-Backspace", "\xc3\xbf", "\x98", scan(14)},
        {"U+008D, Alt-Enter", "\xc2\x8d", scan(255), scan(28)},
        {"U+00A0, no Alt key", "\xc2\xa0", "\xff", "\xff"},
        {"beyond U+00FF, never Alt", "\xe2\x94\x82", "\xb3", "\xb3"},
        {"a plain key", "a", "a", "a"},
    };
    // clang-format on
    for (const Case& c : cases) {
        KeyDecoder decoder;
        keysFeed(decoder, c.bytes);
        // The key is indexed below, so a wrong count has to stop the test here.
        ASSERT_EQ(decoder.keys.size(), 1u) << c.name;
        // The decoder's key is still undecided between the two readings; the same element is read
        // both ways, so the choice falls when the key is read and not when its bytes are decoded.
        EXPECT_EQ(show({keyAsRead(decoder.keys[0], false)}), show({c.typedKey})) << c.name;
        EXPECT_EQ(show({keyAsRead(decoder.keys[0], true)}), show({c.commandKey})) << c.name;
    }
}

// The answer to a mode request is read with the keys, wherever a read cuts it.
TEST(KeyDecoder, ModeReportsAreHandedOnApart) {
    const std::string bytes = "a\x1b[?1036;1$yb";
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        KeyDecoder decoder;
        keysFeed(decoder, bytes.substr(0, cut));
        keysFeed(decoder, bytes.substr(cut));
        // The letters on either side of the report must come through in order, with none of the
        // report's own bytes among them, even when the cut falls right after its ESC.
        EXPECT_EQ(show(decoder.keys), "97 98 ") << "cut at " << cut;
        ASSERT_EQ(decoder.modes.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(decoder.modes[0].mode, 1036);
        EXPECT_EQ(decoder.modes[0].value, 1);
    }
}

TEST(KeyDecoder, LoneEscapeWaitsThenIsEsc) {
    KeyDecoder decoder;
    keysFeed(decoder, "\x1b");
    // At this point the byte may be the Esc key or the start of a sequence, so no key may be given
    // yet.
    EXPECT_EQ(show(decoder.keys), "");
    EXPECT_EQ(keysWaitLeft(decoder), KeyWaitMs);
    // One short of the limit must change nothing but the time left; the next step of 1 reaches the
    // limit exactly, and that is enough to resolve it.
    keysTimePassed(decoder, KeyWaitMs - 1);
    EXPECT_EQ(show(decoder.keys), "");
    EXPECT_EQ(keysWaitLeft(decoder), 1);
    keysTimePassed(decoder, 1);
    EXPECT_EQ(show(decoder.keys), "27 ");
    EXPECT_EQ(keysWaitLeft(decoder), -1);
}

// What a held-back start becomes once nothing more comes: never its bytes as keys.
TEST(KeyDecoder, HeldBackStartsResolveAfterTheWait) {
    struct Case {
        const char* name;
        std::string bytes;
        // Already in the form show gives, unlike the key field of KeyCase, so it is compared
        // without splitKeys.
        std::string keys;
    };
    // clang-format off
    const Case cases[] = {
        {"ESC O is Alt-O", "\x1bO", show({scan(24)})},
        {"ESC [ is Alt-[", "\x1b[", show({scan(26)})},
        {"cut-off CSI is dropped", "\x1b[1;5", ""},
        {"cut-off mouse report is dropped", "\x1b[<0;12", ""},
        {"cut-off Linux console key is dropped", "\x1b[[", ""},
        {"meta d (a UTF-8 lead byte) is Alt-D", "\xe4", show({scan(32)})},
        {"cut-off UTF-8 with a continuation is Alt, the rest dropped", "\xe2\x94", show({scan(48)})},
        {"the dropped continuation is no meta key", "\xe2\xb1", show({scan(48)})},
        {"a key before a lone ESC", "q\x1b", show({"q", "\x1b"})},
    };
    // clang-format on
    for (const Case& c : cases) {
        KeyDecoder decoder;
        keysFeed(decoder, c.bytes);
        // The whole wait passes in one step. E4h alone could begin a UTF-8 character; with nothing
        // after it, it counts as meta, and E4h less 80h is 64h, "d", scan code 32.
        keysTimePassed(decoder, KeyWaitMs);
        EXPECT_EQ(show(decoder.keys), c.keys) << c.name;
        // Dropped bytes must leave the buffer as well, or they would join the next read and spoil
        // its first key.
        EXPECT_TRUE(decoder.pending.empty()) << c.name;
    }
}

TEST(KeyDecoder, EachNewByteRestartsTheWait) {
    KeyDecoder decoder;
    keysFeed(decoder, "\x1b[1");
    // The two steps of 40 show a restart only while KeyWaitMs is above 40 and at most 80. With a
    // shorter wait the start would be dropped here; with a longer one the test would pass even if
    // the wait ran on without restarting.
    keysTimePassed(decoder, 40);
    keysFeed(decoder, ";5");
    keysTimePassed(decoder, 40);
    EXPECT_EQ(show(decoder.keys), "");
    keysFeed(decoder, "D");
    EXPECT_EQ(show(decoder.keys), show({scan(115)}));
}

TEST(KeyDecoder, EighthBitMetaBeforeAnotherKey) {
    // E2h could begin a three-byte character, but x cannot continue one, so the doubt ends at once
    // and no time has to pass.
    EXPECT_EQ(decode("\xe2x"), show({scan(48), "x"}));  // meta b, then x
}

TEST(KeyDecoder, TerminalsOwnStringsComeFirst) {
    terminalKeys.push_back({"\x1b[99~", NamedKey::F5, KeyModifier::None});
    // These bytes are Up, code 72, in the built-in table; the terminal's entry has to win and give
    // Down, code 80.
    terminalKeys.push_back({"\x1b[A", NamedKey::Down, KeyModifier::None});
    EXPECT_EQ(decode("\x1b[99~"), show({scan(63)}));
    EXPECT_EQ(decode("\x1b[A"), show({scan(80)}));
    // The table holds only the plain form. The modified one must follow from it, giving 145
    // instead of the 141 that Ctrl-Up has in keyCases.
    EXPECT_EQ(decode("\x1b[1;5A"), show({scan(145)}));  // Ctrl and the terminal's own Down
    // Other tests expect "\x1b[A" to be Up, so the entries must not outlive this one. The checks
    // above are EXPECT and not ASSERT, so a mismatch still reaches this line.
    terminalKeys.clear();
}

TEST(KeyDecoder, MouseReportsAreNoKeys) {
    KeyDecoder decoder;
    // A final M is a press and a final m a release. The last report is the older form: three raw
    // bytes after "\x1b[M", which must not leak out as the keys blank, "!" and "%".
    keysFeed(decoder, "\x1b[<0;10;5M\x1b[<0;10;5mz\x1b[M !%");
    EXPECT_EQ(show(decoder.keys), show({"z"}));
    ASSERT_EQ(decoder.reports.size(), 3u);
    EXPECT_EQ(decoder.reports[0].button, 0);
    EXPECT_TRUE(decoder.reports[0].press);
    EXPECT_EQ(decoder.reports[0].column, 10);
    EXPECT_EQ(decoder.reports[0].row, 5);
    EXPECT_FALSE(decoder.reports[1].press);
    EXPECT_EQ(decoder.reports[2].column, 1);  // X10 encoding: values + 32
    EXPECT_EQ(decoder.reports[2].row, 5);
    EXPECT_TRUE(decoder.reports[2].press);
}

// One report each, on a fresh driver state limited to 640 x 200 unless the case says so.
TEST(KeyDecoder, MouseReportsMoveThePointerAndCountPresses) {
    struct Case {
        const char* name;
        std::string bytes;
        int16_t termRows, modelRows, xmax, ymax;
        // Cells are 8 units wide and high, and a report lands 3 units into its cell: column 10,
        // row 5 gives 9 * 8 + 3 = 75 and 4 * 8 + 3 = 35. On a 20-row terminal row 20 becomes model
        // row 25, 24 * 8 + 3 = 195, while row 19 stays 18 * 8 + 3 = 147.
        int16_t x, y, left, right;
    };
    // clang-format off
    const Case cases[] = {
        {"left press", "\x1b[<0;10;5M", 25, 25, 639, 199, 75, 35, 1, 0},
        {"right press", "\x1b[<2;1;1M", 25, 25, 639, 199, 3, 3, 0, 1},
        {"middle press counts nothing", "\x1b[<1;1;1M", 25, 25, 639, 199, 3, 3, 0, 0},
        {"release counts nothing", "\x1b[<0;80;25m", 25, 25, 639, 199, 635, 195, 0, 0},
        {"motion moves only", "\x1b[<35;20;3M", 25, 25, 639, 199, 155, 19, 0, 0},
        {"drag moves only", "\x1b[<32;20;3M", 25, 25, 639, 199, 155, 19, 0, 0},
        {"wheel counts nothing", "\x1b[<64;2;2M", 25, 25, 639, 199, 11, 11, 0, 0},
        {"Ctrl held still counts", "\x1b[<16;2;2M", 25, 25, 639, 199, 11, 11, 1, 0},
        {"clamped to the limits", "\x1b[<0;100;40M", 40, 25, 639, 199, 639, 195, 1, 0},
        {"short terminal's last row is the model's", "\x1b[<0;1;20M", 20, 25, 639, 199, 3, 195, 1, 0},
        {"short terminal's other rows are themselves", "\x1b[<0;1;19M", 20, 25, 639, 199, 3, 147, 1, 0},
        {"X10 press", "\x1b[M *%", 25, 25, 639, 199, 75, 35, 1, 0},
        {"X10 release", "\x1b[M#*%", 25, 25, 639, 199, 75, 35, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        KeyDecoder decoder;
        keysFeed(decoder, c.bytes);
        ASSERT_EQ(decoder.reports.size(), 1u) << c.name;
        MouseState state;
        // The limits have to be in place before mouseApply, which clamps to them: column 100 would
        // be 99 * 8 + 3 = 795 and ends at 639.
        state.xmax = c.xmax;
        state.ymax = c.ymax;
        mouseApply(state, decoder.reports[0], c.termRows, c.modelRows);
        EXPECT_EQ(state.x, c.x) << c.name;
        EXPECT_EQ(state.y, c.y) << c.name;
        EXPECT_EQ(state.leftPresses, c.left) << c.name;
        EXPECT_EQ(state.rightPresses, c.right) << c.name;
    }
}

// Notches up and down add up; a turn with a modifier held is a notch too, the sideways wheel
// and a release are none, and no wheel report is ever a press.
TEST(KeyDecoder, WheelReportsCountNotchesAndNoPresses) {
    struct Case {
        const char* name;
        std::string bytes;
        // Signed, with down positive. Button 81 is 65 with 16 added for Ctrl and still counts; in
        // the X10 case "a" is 97, less 32 the same 65.
        int16_t notches;
    };
    // clang-format off
    const Case cases[] = {
        {"one notch down", "\x1b[<65;10;5M", 1},
        {"one notch up", "\x1b[<64;10;5M", -1},
        {"up and down cancel", "\x1b[<64;1;1M\x1b[<65;1;1M", 0},
        {"three down", "\x1b[<65;1;1M\x1b[<65;2;1M\x1b[<65;3;1M", 3},
        {"Ctrl held", "\x1b[<81;1;1M", 1},
        {"sideways wheel", "\x1b[<66;1;1M\x1b[<67;1;1M", 0},
        {"a release is no notch", "\x1b[<65;1;1m", 0},
        {"X10 notch down", "\x1b[Ma!%", 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        KeyDecoder decoder;
        keysFeed(decoder, c.bytes);
        MouseState state;
        // One state takes all the reports of a case, so that the notches add up.
        for (const MouseReport& report : decoder.reports) mouseApply(state, report, 25, 25);
        EXPECT_EQ(state.wheelNotches, c.notches) << c.name;
        EXPECT_EQ(state.leftPresses + state.rightPresses, 0) << c.name;
        EXPECT_TRUE(decoder.keys.empty()) << c.name;
    }
}

// The prompt editor moves the pointer onto its field while the button that opened the prompt
// is still down; the release for the unchanged cell must not drag it back.
TEST(KeyDecoder, ReportsForTheSameCellKeepWhereTheProgramPutThePointer) {
    KeyDecoder decoder;
    keysFeed(decoder, "\x1b[<0;58;1M\x1b[<0;58;1m\x1b[<35;58;1M\x1b[<0;58;1M\x1b[<35;59;1M");
    ASSERT_EQ(decoder.reports.size(), 5u);
    MouseState state;
    // Reports are applied one at a time by index, so that the test can move the pointer between
    // them as a program would.
    auto apply = [&](size_t i) { mouseApply(state, decoder.reports[i], 25, 25); };
    // Turns the position back into a 1-based "row,column": x = 8 * 34 + 3 = 275 gives 275 / 8 + 1
    // = 35.
    auto cellOf = [&] {
        return std::to_string(state.y / 8 + 1) + "," + std::to_string(state.x / 8 + 1);
    };
    apply(0);
    EXPECT_EQ(cellOf(), "1,58") << "a press moves the pointer";
    state.x = 8 * 34 + 3;  // the program puts it on row 25, column 35
    state.y = 8 * 24 + 3;
    // The comparison has to be with the cell of the previous report, not with the pointer: the
    // pointer is now at 25,35, yet a release at column 58, row 1 counts as unchanged.
    apply(1);
    EXPECT_EQ(cellOf(), "25,35") << "the release on the same cell leaves it";
    apply(2);
    EXPECT_EQ(cellOf(), "25,35") << "motion within the same cell leaves it";
    apply(3);
    EXPECT_EQ(cellOf(), "1,58") << "a new press moves it again";
    // Takes the pointer off column 58, so that the last report has to place it afresh and not
    // merely nudge it by one cell.
    state.x = 3;
    apply(4);
    EXPECT_EQ(cellOf(), "1,59") << "motion to another cell moves it";
    // Reports 0 and 3 are the presses; the release and the two motions add nothing.
    EXPECT_EQ(state.leftPresses, 2);
}

TEST(KeyDecoder, PointerStaysInsideAStripLimit) {
    KeyDecoder decoder;
    keysFeed(decoder, "\x1b[<35;70;2M");
    MouseState state;
    state.xmin = 136;  // columns 18 to 22 of row 25
    state.xmax = 175;
    state.ymin = 192;
    state.ymax = 199;
    // Column 70, row 2 would be x = 555, y = 11: past the right edge and above the top. Each axis
    // is clamped to its nearer limit, and the limits themselves are allowed positions.
    mouseApply(state, decoder.reports[0], 25, 25);
    EXPECT_EQ(state.x, 175);
    EXPECT_EQ(state.y, 192);
}

// Checks scanCodeOf without the decoder. Function keys run in sequence from F1 under each
// modifier: F10 is 59 + 9 = 68, and the Shift-F5 of keyCases is 84 + 4 = 88. Keypad5 without a
// modifier gives 0.
TEST(KeyDecoder, ScanCodesByModifier) {
    struct Case {
        NamedKey key;
        KeyModifier modifier;
        int code;
    };
    // clang-format off
    const Case cases[] = {
        {NamedKey::F1, KeyModifier::None, 59}, {NamedKey::F10, KeyModifier::None, 68},
        {NamedKey::F1, KeyModifier::Shift, 84}, {NamedKey::F1, KeyModifier::Ctrl, 94},
        {NamedKey::F1, KeyModifier::Alt, 104}, {NamedKey::Home, KeyModifier::Ctrl, 119},
        {NamedKey::End, KeyModifier::Ctrl, 117}, {NamedKey::Delete, KeyModifier::None, 83},
        {NamedKey::Keypad5, KeyModifier::None, 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(scanCodeOf(c.key, c.modifier), c.code) << int(c.key) << "/" << int(c.modifier);
}

}  // namespace
}  // namespace zelo
