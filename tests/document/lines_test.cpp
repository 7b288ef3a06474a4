// The line index and the read window: locating lines by their entries, lengths of empty and
// odd lines, when FILLWIN keeps its window and when it reloads, WINTEXT at the window's end,
// and WINROW, which serves a row inside the window and reads one past it on its own.
#include "document/lines.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../fixtures/bound_copy.h"
#include "platform/files.h"

using namespace zelo;

namespace {

// A document file whose text begins behind `basePos` bytes, open as the document channel,
// with the index entries given.
class LineAccess : public ::testing::Test {
protected:
    fixture::TempDir dir;

    void openDocument(int32_t basePos, const std::string& text,
                      const std::vector<int32_t>& entries) {
        fixture::writeFile(dir.file("doc"), std::string(static_cast<size_t>(basePos), '#') + text);
        FOPEN(dir.file("doc"), DocumentChannel, ChannelMode::BinaryShared);
        allocateLineIndex();
        std::copy(entries.begin(), entries.end(), lineIndex.entries);
        lineIndex.lineCount = static_cast<int16_t>(entries.size() - 1);
        documentSource.basePos = basePos;
        textWindow = TextWindow{};
    }

    Text line(int16_t k) {
        int32_t pos = lineIndex.entries[k - 1] + 2;
        FILLWIN(pos, 4000);
        return WINTEXT(pos, lineLength(k));
    }

    void TearDown() override { FCLOSE(); }
};

TEST_F(LineAccess, WorkedExampleOfTheIndex) {
    openDocument(1000, "AB\r\n\r\nC\r\n", {999, 1003, 1005, 1008});
    EXPECT_EQ(lineIndex.entries[0] + 2, 1001) << "line 1 starts at the first byte of the text";
    EXPECT_EQ(lineLength(1), 2);
    EXPECT_EQ(lineLength(2), 0);
    EXPECT_EQ(lineLength(3), 1);
    EXPECT_EQ(line(1), "AB");
    EXPECT_EQ(line(2), "");
    EXPECT_EQ(line(3), "C");
}

TEST_F(LineAccess, ConsecutiveLineEndsGiveEmptyLines) {
    openDocument(10, "\r\n\r\n\r\nX\r\n", {9, 11, 13, 15, 18});
    for (int16_t k = 1; k <= 3; ++k) EXPECT_EQ(lineLength(k), 0) << "line " << k;
    EXPECT_EQ(line(4), "X");
}

TEST_F(LineAccess, ByteAfterACarriageReturnIsSkippedWhateverItIs) {
    // "A", CR, "X", "B", CR, LF: the X stands where the LF would, so line 2 is "B".
    openDocument(50, "A\rXB\r\n", {49, 52, 55});
    EXPECT_EQ(line(1), "A");
    EXPECT_EQ(line(2), "B");
}

TEST_F(LineAccess, LineWhoseEndFollowsThePreviousEndDirectlyIsEmpty) {
    openDocument(20, "\r\r\nZ\r\n", {19, 21, 22, 25});
    EXPECT_EQ(lineLength(2), 0);
    EXPECT_EQ(line(2), "");
    EXPECT_EQ(line(3), "Z");
    EXPECT_EQ(lineLength(0), 0);
    EXPECT_EQ(lineLength(4), 0);
}

// ---- The read window ------------------------------------------------------------------------

std::string pattern(size_t size) {
    std::string bytes(size, ' ');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

int32_t windowSize() { return std::clamp(FREESPC() - 12000, 6000, 25000); }

class ReadWindow : public LineAccess {
protected:
    std::string file = pattern(60000);

    void SetUp() override { openDocument(0, file, {-1}); }

    // The window was kept when the byte spoiled before the call is still spoiled.
    bool keeps(int32_t pos, int32_t span) {
        textWindow.text[0] = '!';
        int32_t start = textWindow.winStart;
        FILLWIN(pos, span);
        return textWindow.text[0] == '!' && textWindow.winStart == start;
    }
};

TEST_F(ReadWindow, ReloadStartsAThousandBytesBeforeAndHoldsTheFileFromThere) {
    FILLWIN(5000, 4000);
    EXPECT_EQ(textWindow.winStart, 4000);
    EXPECT_EQ(textWindow.winEnd, 4000 + windowSize() - 1);
    EXPECT_EQ(textWindow.text, file.substr(3999, static_cast<size_t>(windowSize())));

    FILLWIN(300, 4000);
    EXPECT_EQ(textWindow.winStart, 1) << "the window never starts before the file";
    EXPECT_EQ(WINTEXT(300, 5), file.substr(299, 5));
}

TEST_F(ReadWindow, KeptAtItsEdgesAndReloadedOneByteBeyond) {
    FILLWIN(5000, 4000);
    int32_t start = textWindow.winStart, end = textWindow.winEnd;
    EXPECT_TRUE(keeps(start, 4000)) << "pos = winStart";
    EXPECT_TRUE(keeps(end - 4000, 4000)) << "pos + span = winEnd";
    EXPECT_FALSE(keeps(end - 3999, 4000)) << "pos + span = winEnd + 1";
    EXPECT_EQ(textWindow.winStart, end - 3999 - 1000);

    FILLWIN(5000, 4000);
    EXPECT_FALSE(keeps(textWindow.winStart - 1, 10)) << "pos = winStart - 1";
}

TEST_F(ReadWindow, EmptyWindowAlwaysReloads) {
    EXPECT_EQ(WINTEXT(1, 10), "");
    FILLWIN(1, 4000);
    EXPECT_EQ(textWindow.winStart, 1);
    EXPECT_EQ(WINTEXT(1, 3), "abc");
}

TEST_F(ReadWindow, WinTextIsCutWhereTheWindowsTextEnds) {
    FILLWIN(5000, 4000);
    int32_t last = textWindow.winStart + static_cast<int32_t>(textWindow.text.size()) - 1;
    EXPECT_EQ(WINTEXT(last - 2, 10), file.substr(static_cast<size_t>(last - 3), 3));
    EXPECT_EQ(WINTEXT(last + 1, 10), "");
    EXPECT_EQ(WINTEXT(textWindow.winStart - 1, 10), "") << "before the window";

    // At the end of the file the window holds fewer bytes than its size.
    FILLWIN(59990, 4000);
    EXPECT_EQ(textWindow.text.size(), 60000u - 58989u);
    EXPECT_EQ(WINTEXT(59995, 100), file.substr(59994));
}

// A row inside the window comes from it (the spoiled bytes show), a row that reaches past
// it from the file, and the document's end cuts a row as it cuts the window.
TEST_F(ReadWindow, RowTextFromTheWindowOrReadOnItsOwn) {
    FILLWIN(5000, 4000);
    textWindow.text[1000] = '!';
    textWindow.text.back() = '?';
    int32_t past = textWindow.winStart + static_cast<int32_t>(textWindow.text.size());
    struct Case {
        const char* what;
        int32_t pos, count;
        std::string row;
    };
    // clang-format off
    const Case cases[] = {
        {"inside the window", 5000, 80, "!" + file.substr(5000, 79)},
        {"ending on its last byte", past - 80, 80, file.substr(static_cast<size_t>(past - 81), 79) + "?"},
        {"one byte past it", past - 79, 80, file.substr(static_cast<size_t>(past - 80), 80)},
        {"far past it", 50000, 80, file.substr(49999, 80)},
        {"before it", 100, 80, file.substr(99, 80)},
        {"at the file's end", 59990, 80, file.substr(59989)},
        {"of no bytes", 5000, 0, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WINROW(c.pos, c.count), c.row);
    }
    EXPECT_EQ(textWindow.text[1000], '!') << "a row read on its own leaves the window as it was";
}

}  // namespace
