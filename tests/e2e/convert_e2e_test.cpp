// End-to-end: a document with characters the code page lacks, a formatted manual page's
// overstrike and a coloured listing, bound from a pipe and shown by the copy in a
// pseudo-terminal as the plain text with its look-alikes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../fixtures/cells.h"
#include "../fixtures/run_program.h"
#include "../fixtures/temp_dir.h"
#include "term.h"

namespace {

namespace fs = std::filesystem;
using fixture::trimmed;

TEST(ConvertE2E, TheCopyShowsLookAlikesAndThePlainTextOfOverstrikeAndColours) {
    fs::path dir = fixture::testDirectory("zelo-convert-e2e");
    fixture::writeFile(
        dir / "doc.txt",
        "Caf\u00e9 \u2014 \u201cquoted\u201d \u2026 \u00a9 \u20ac5 \u2192 \u0142\u00f3d\u017a\n"
        "N\bNA\bAM\bME\bE  _\bu_\bn_\bd_\be_\br\n"
        "\x1b[01;34mdir\x1b[0m file \u2603\n");
    std::string copy = (dir / "CONVERT").string();
    fixture::RunResult bound = fixture::runProgram(
        {"/bin/sh", "-c",
         "'" + fixture::TunezeloProgram + "' bind - -o '" + copy +
             "' --title Converted --date '07/15/93 10:00' < '" + (dir / "doc.txt").string() + "'"});
    ASSERT_EQ(bound.exitCode, 0) << bound.err;
    EXPECT_NE(bound.err.find("U+2603"), std::string::npos) << bound.err;

    e2e::Term t(e2e::TermOptions{.program = copy,
                                 .args = {"/-I"},
                                 .env = {"TERM=xterm", "ZELO_MOUSE=off"},
                                 .cwd = dir.string()});
    // The last document row is drawn last.
    ASSERT_TRUE(t.waitFor("dir file ?")) << t.screenText();
    EXPECT_EQ(trimmed(t.row(2)), "Caf\u00e9 - \"quoted\" ... (c) EUR5 \u25ba l\u00f3dz")
        << t.screenText();
    EXPECT_EQ(trimmed(t.row(3)), "NAME  under") << t.screenText();
    EXPECT_EQ(trimmed(t.row(4)), "dir file ?") << t.screenText();
    t.send(e2e::key::esc);
    EXPECT_EQ(t.waitExit().describe(), "exit 0");
    fs::remove_all(dir);
}

// A document bound as CP437 keeps every byte: an escape sequence and a backspace show as the
// display's glyphs for ESC and BS.
TEST(ConvertE2E, ACp437CopyShowsEscapesAndBackspacesAsGlyphs) {
    fs::path dir = fixture::testDirectory("zelo-convert-cp437-e2e");
    fixture::writeFile(dir / "doc.txt", "\x1b[31mred\x1b[0m N\bN \xc4\xc4\n");
    std::string copy = (dir / "RAW").string();
    fixture::RunResult bound =
        fixture::runProgram({fixture::TunezeloProgram, "bind", (dir / "doc.txt").string(), "-o",
                             copy, "--encoding", "cp437", "--date", "07/15/93 10:00"});
    ASSERT_EQ(bound.exitCode, 0) << bound.err;
    EXPECT_EQ(bound.err, "");

    e2e::Term t(e2e::TermOptions{.program = copy,
                                 .args = {"/-I"},
                                 .env = {"TERM=xterm", "ZELO_MOUSE=off"},
                                 .cwd = dir.string()});
    const std::string shown = "\u2190[31mred\u2190[0m N\u25d8N \u2500\u2500";
    ASSERT_TRUE(t.waitFor(shown)) << t.screenText();
    EXPECT_EQ(trimmed(t.row(2)), shown) << t.screenText();
    t.send(e2e::key::esc);
    EXPECT_EQ(t.waitExit().describe(), "exit 0");
    fs::remove_all(dir);
}

}  // namespace
