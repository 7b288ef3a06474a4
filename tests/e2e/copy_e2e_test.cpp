// End-to-end: copy and print on real bound copies in a pseudo-terminal. The whole document, the
// marked lines and the screen copied byte for byte; append; the existing-file question; a name
// that is refused; a print through a stand-in spooler `lpr` first on PATH, wrapped in the
// printer strings of a ZELO.INI; and copies and prints that fail, after which the viewer goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../fixtures/cells.h"
#include "../fixtures/run_program.h"
#include "../fixtures/temp_dir.h"
#include "../fixtures/text_lines.h"
#include "term.h"

namespace {

namespace fs = std::filesystem;
using e2e::Term;
namespace key = e2e::key;
using fixture::copiedLines;
using fixture::fileLines;
using fixture::readFile;
using fixture::trimmed;

std::string lineText(int k) {
    char text[48];
    std::snprintf(text, sizeof text, "Line %03d of the copy test", k);
    return text;
}

class CopyE2E : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dir = fs::path("/tmp") /
              ("zc" + std::to_string(::getpid() % 100000) + static_cast<char>('a' + serial++ % 26));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int k = 1; k <= 100; ++k) lines.push_back(lineText(k));
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string bind() {
        fixture::writeLines(dir / "doc.txt", lines);
        std::string copy = (dir / "COPYME").string();
        fixture::RunResult bound = fixture::bindCopy(
            dir / "doc.txt", copy, {"--title", "Copy test", "--date", "07/15/93 10:00"});
        EXPECT_EQ(bound.exitCode, 0) << bound.err;
        return copy;
    }
    // The bound copy itself, or `program` with `args` where something must start it.
    std::unique_ptr<Term> open(const std::vector<std::string>& args = {"/-I"},
                               const std::vector<std::string>& env = {}, std::string program = {}) {
        std::string copy = bind();
        if (program.empty()) program = copy;
        std::vector<std::string> environment = {"TERM=xterm", "ZELO_MOUSE=off"};
        environment.insert(environment.end(), env.begin(), env.end());
        auto t =
            std::make_unique<Term>(e2e::TermOptions{.program = program,
                                                    .args = args,
                                                    .env = environment,
                                                    .cwd = (cwd.empty() ? dir : cwd).string()});
        EXPECT_TRUE(t->waitFor("Line ")) << t->screenText();
        t->settle();
        return t;
    }

    // The status row comes back with the redraw that follows a copy, and a copy has closed
    // its file (and waited for the spooler) before that.
    static bool statusShown(const Term& t) {
        return t.row(25).find("Copy test") != std::string::npos;
    }
    static void waitForStatus(Term& t) {
        ASSERT_TRUE(t.waitFor([&] { return statusShown(t); }, 8000)) << t.screenText();
    }
    // Alt-C, the range key, the name and Enter; up to the point where the name is taken.
    static void startCopy(Term& t, const std::string& choice, const std::string& name) {
        t.send(key::alt('c'));
        ASSERT_TRUE(t.waitFor("COPY <F>ile")) << t.screenText();
        t.send(choice);
        ASSERT_TRUE(t.waitFor("Enter file name to write to?")) << t.screenText();
        t.send(name);
        t.send(key::enter);
    }
    static void copy(Term& t, const std::string& choice, const std::string& name) {
        startCopy(t, choice, name);
        waitForStatus(t);
    }
    // A failure's message on the prompt row in the bar colours with the bell; a key ends it.
    // One that comes while the wait still throws away the keys typed before it does not count,
    // so keys go on until one does.
    static void expectFailure(Term& t, const std::string& message, int bellsBefore) {
        ASSERT_TRUE(t.waitFor([&] { return trimmed(t.row(25)) == message; })) << t.screenText();
        fixture::expectRowColours(t, 25, {15, 4});
        EXPECT_EQ(t.bellCount(), bellsBefore + 1);
        for (int tries = 0; tries < 100 && !statusShown(t); ++tries) {
            t.send(" ");
            t.settle(50);
        }
        waitForStatus(t);
    }
    // The viewer goes on where it was: PgDn from the first line shows line 21 on top, and Esc
    // ends the program as usual.
    static void expectViewerGoesOn(Term& t) {
        t.send(key::pgDn);
        ASSERT_TRUE(t.waitFor([&] { return t.row(2).rfind(lineText(21), 0) == 0; }))
            << t.screenText();
        t.send(key::esc);
        EXPECT_EQ(t.waitExit().describe(), "exit 0");
    }

    fs::path dir;
    fs::path cwd;  // where the copy runs; dir when empty
    std::vector<std::string> lines;
};

TEST_F(CopyE2E, TheWholeDocumentTheMarkedLinesAndTheScreen) {
    auto t = open({"/-I", "/10"});
    copy(*t, "f", "whole.txt");
    EXPECT_EQ(readFile(dir / "whole.txt"), fileLines(lines, 1, 100));

    t->send(key::alt('m'));  // mark the top line, 10
    t->send(key::alt('b'));  // and the bottom line, 32
    t->settle();
    t->send(key::alt('c'));
    ASSERT_TRUE(t->waitFor("COPY <F>ile, <M>arked text, or <S>creen (F, M, S, or Esc)?"))
        << t->screenText();
    t->send("m");
    ASSERT_TRUE(t->waitFor("Enter file name to write to?")) << t->screenText();
    t->send("MARKED.TXT");
    t->send(key::enter);
    waitForStatus(*t);
    EXPECT_EQ(readFile(dir / "marked.txt"), fileLines(lines, 10, 32));

    t->send(key::pgDn);  // the screen from line 30
    t->settle();
    copy(*t, "S", "screen.txt");
    EXPECT_EQ(readFile(dir / "screen.txt"), fileLines(lines, 30, 52));
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(CopyE2E, AnExistingFileIsAppendedToOverwrittenOrLeftAlone) {
    struct Case {
        const char* answer;
        std::string bytes;
    };
    // clang-format off
    const Case cases[] = {
        {"a", "kept\r" + fileLines(lines, 1, 23)},
        {"O", fileLines(lines, 1, 23)},
        {"\x1b", "kept\r"},
    };
    // clang-format on
    auto t = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("answer ") + e2e::visible(c.answer));
        std::ofstream(dir / "old.txt", std::ios::binary) << "kept\r";
        startCopy(*t, "s", "old.txt");
        ASSERT_TRUE(t->waitFor("File already exists (A=append, O=overwrite, Esc=stop)?"))
            << t->screenText();
        t->send(c.answer);
        waitForStatus(*t);
        EXPECT_EQ(readFile(dir / "old.txt"), c.bytes);
    }
}

// Started in a directory with a long name beside one that differs in case alone, a copy writes
// there and only under the name typed; a link that leads nowhere is an entry that gets the
// question, and Esc creates nothing through it.
TEST_F(CopyE2E, ACopyWritesOnlyTheTypedNameAndAsksBeforeAnyEntry) {
    cwd = dir / "LongWorkingDir";
    fs::create_directories(cwd);
    fs::create_directories(dir / "longworkingdir");
    std::ofstream(cwd / "report.txt") << "keep me";
    fs::create_symlink(cwd / "target.txt", cwd / "link.txt");
    auto t = open();
    copy(*t, "f", "report.txt.bak");
    EXPECT_EQ(readFile(cwd / "report.txt.bak"), fileLines(lines, 1, 100));
    EXPECT_EQ(readFile(cwd / "report.txt"), "keep me");
    EXPECT_TRUE(fs::is_empty(dir / "longworkingdir"));

    startCopy(*t, "f", "link.txt");
    ASSERT_TRUE(t->waitFor("File already exists (A=append, O=overwrite, Esc=stop)?"))
        << t->screenText();
    t->send(key::esc);
    waitForStatus(*t);
    EXPECT_FALSE(fs::exists(cwd / "target.txt"));
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

TEST_F(CopyE2E, AppendingTwicePutsTheSecondCopyRightAfterTheFirst) {
    auto t = open({"/-I", "/40"});
    copy(*t, "s", "twice.txt");
    t->send(key::pgDn);
    t->settle();
    startCopy(*t, "s", "twice.txt");
    ASSERT_TRUE(t->waitFor("File already exists")) << t->screenText();
    t->send("A");
    waitForStatus(*t);
    EXPECT_EQ(readFile(dir / "twice.txt"), fileLines(lines, 40, 62) + fileLines(lines, 60, 82));
}

TEST_F(CopyE2E, ARefusedNameWritesNothing) {
    auto t = open();
    for (const char* name : {"a+b.txt", "nodir/x.txt", "q:x.txt"}) {
        SCOPED_TRACE(name);
        int bells = t->bellCount();
        startCopy(*t, "f", name);
        ASSERT_TRUE(t->waitFor("Invalid file name; try Alt-C again with new name"))
            << t->screenText();
        EXPECT_EQ(t->bellCount(), bells + 1);
        // A key ends the five seconds early; one that comes while the wait is still throwing
        // away the keys typed before it does not count, so keys go on until one does.
        for (int tries = 0; tries < 100 && !statusShown(*t); ++tries) {
            t->send(" ");
            t->settle(50);
        }
        waitForStatus(*t);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2)
        << "nothing but the document and the copy";
}

// A name typed with accents (sent as UTF-8) names the file in UTF-8, an existing name in UTF-8
// is reached by its name typed in another case, and Ctrl-C answers each question as Esc.
TEST_F(CopyE2E, AccentedNamesReachUtf8NamesAndCtrlCAnswersAsEsc) {
    std::ofstream(dir / "Stra\u00dfe.txt", std::ios::binary) << "kept\r";
    auto t = open();
    copy(*t, "s", "caf\u00e9.txt");
    EXPECT_EQ(readFile(dir / "caf\u00e9.txt"), fileLines(lines, 1, 23));

    startCopy(*t, "s", "STRA\u00dfE.TXT");
    ASSERT_TRUE(t->waitFor("File already exists (A=append, O=overwrite, Esc=stop)?"))
        << t->screenText();
    t->send("\x03");
    waitForStatus(*t);
    EXPECT_EQ(readFile(dir / "Stra\u00dfe.txt"), "kept\r");

    t->send(key::alt('c'));
    ASSERT_TRUE(t->waitFor("COPY <F>ile")) << t->screenText();
    t->send("\x03");
    waitForStatus(*t);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4)
        << "the document, the copy and the two files";
    t->send(key::esc);
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
}

// The stand-in spooler waits for the file "go", so the message is on the screen while it waits.
class PrintE2E : public CopyE2E {
protected:
    void SetUp() override {
        CopyE2E::SetUp();
        fs::create_directories(dir / "bin");
        std::ofstream lpr(dir / "bin" / "lpr");
        lpr << "#!/bin/sh\n"
            << "while [ ! -e '" << (dir / "go").string() << "' ]; do sleep 0.02; done\n"
            << "cat >> '" << (dir / "printed.bin").string() << "'\n";
        lpr.close();
        fs::permissions(dir / "bin" / "lpr", fs::perms::owner_all);
        std::ofstream(dir / "ZELO.INI")
            << "INITT=/027T\r\nINITW=/027W\r\nAFTERF=/012F\r\nAFTERP=/012P\r\n";
    }
    std::unique_ptr<Term> openPrinting() {
        if (fs::exists("/ZELO.INI")) return nullptr;
        return open({"/10"}, {"PATH=" + (dir / "bin").string() + ":/usr/bin:/bin"});
    }
    void go() { std::ofstream(dir / "go") << ""; }
};

TEST_F(PrintE2E, APrintSendsTheInitStringTheTextAndTheEndString) {
    auto t = openPrinting();
    if (!t) GTEST_SKIP() << "a ZELO.INI at the root of drive C: would be read first";
    t->send(key::alt('p'));
    ASSERT_TRUE(t->waitFor("PRINT <F>ile or <S>creen (F, S, or Esc)?")) << t->screenText();
    t->send("f");
    std::string message =
        "Copying " + std::to_string(copiedLines(lines, 1, 100).size()) + " bytes to LPT1:";
    ASSERT_TRUE(t->waitFor(message)) << t->screenText();
    EXPECT_EQ(trimmed(t->row(25)), message);
    go();
    waitForStatus(*t);
    EXPECT_EQ(readFile(dir / "printed.bin"), "\x1bT" + copiedLines(lines, 1, 100) + "\fF");

    t->send(key::alt('p'));
    ASSERT_TRUE(t->waitFor("PRINT <F>ile")) << t->screenText();
    t->send("s");
    waitForStatus(*t);
    EXPECT_EQ(readFile(dir / "printed.bin"), "\x1bT" + copiedLines(lines, 1, 100) + "\fF" +
                                                 "\x1bT" + copiedLines(lines, 10, 32) + "\fP");
}

TEST_F(PrintE2E, ADocumentWiderThan80ColumnsGetsTheWideInitString) {
    lines[49] = std::string(81, 'w');
    auto t = openPrinting();
    if (!t) GTEST_SKIP() << "a ZELO.INI at the root of drive C: would be read first";
    go();
    t->send(key::alt('p'));
    ASSERT_TRUE(t->waitFor("PRINT <F>ile")) << t->screenText();
    t->send("F");
    waitForStatus(*t);
    EXPECT_EQ(readFile(dir / "printed.bin"), "\x1bW" + copiedLines(lines, 1, 100) + "\fF");
}

// ---- copies and prints that fail

// A stock machine has no spooler: the print and the page eject say so, and nothing ends.
TEST_F(CopyE2E, WithoutASpoolerAPrintAndAPageEjectAreDeviceUnavailable) {
    fs::create_directories(dir / "nolpr");
    auto t = open({"/-I"}, {"PATH=" + (dir / "nolpr").string()});
    int bells = t->bellCount();
    t->send(key::alt('p'));
    ASSERT_TRUE(t->waitFor("PRINT <F>ile")) << t->screenText();
    t->send("f");
    expectFailure(*t, "Device unavailable", bells);
    bells = t->bellCount();
    t->send("\x06");  // Ctrl-F
    expectFailure(*t, "Device unavailable", bells);
    expectViewerGoesOn(*t);
}

// The name completes to the directory's listing, which is no file to write. Should the
// existing-file question come for the directory, it is answered with O.
TEST_F(CopyE2E, ADirectoryAsTheCopysNameIsBadFileName) {
    fs::create_directories(dir / "sub");
    auto t = open();
    int bells = t->bellCount();
    startCopy(*t, "f", "sub");
    ASSERT_TRUE(t->waitFor([&] {
        std::string row = trimmed(t->row(25));
        return row == "Bad file name" || row.rfind("File already exists", 0) == 0;
    })) << t->screenText();
    if (trimmed(t->row(25)) != "Bad file name") t->send("o");
    expectFailure(*t, "Bad file name", bells);
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
    expectViewerGoesOn(*t);
}

// `ulimit -f 2` lets no file grow past 1 or 2 KiB: the append of the whole document fails
// halfway, the file is as it was, and the program is neither killed nor ended.
TEST_F(CopyE2E, AFileSizeLimitIsDiskFullAndTheFileIsKept) {
    std::ofstream(dir / "old.txt", std::ios::binary) << "kept\r\n";
    std::string copy = bind();
    auto t = open({"-c", "ulimit -f 2 && exec \"$0\" /-I", copy}, {}, "/bin/sh");
    int bells = t->bellCount();
    startCopy(*t, "f", "old.txt");
    ASSERT_TRUE(t->waitFor("File already exists")) << t->screenText();
    t->send("a");
    expectFailure(*t, "Disk full", bells);
    EXPECT_EQ(readFile(dir / "old.txt"), "kept\r\n");
    expectViewerGoesOn(*t);
}

}  // namespace
