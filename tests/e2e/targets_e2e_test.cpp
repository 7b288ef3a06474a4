// End-to-end: copies bound for each target open where their machines are. An x86-64 copy runs
// in an empty root that holds nothing but the copy and /dev (no C library, no terminal
// database, no /proc); the ARM copies run under the user-mode emulator, called directly, and
// their piped output and every screen cell through a short key sequence are the x86-64
// copy's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../fixtures/run_program.h"
#include "../fixtures/temp_dir.h"
#include "term.h"

namespace {

namespace fs = std::filesystem;
using e2e::Term;
using fixture::RunResult;

struct ArmTarget {
    const char* name;
    const char* image;  // as the target's build makes it
    const char* emulator;
};

const ArmTarget armTargets[] = {
    {"linux-aarch64", ZELO_SOURCE_DIR "/build-aarch64/zelo", "/usr/bin/qemu-aarch64-static"},
    {"linux-armhf", ZELO_SOURCE_DIR "/build-armhf/zelo", "/usr/bin/qemu-arm-static"},
};

// Sixty lines, so that the keys page, with characters of the code page's upper half.
std::vector<std::string> documentLines() {
    std::vector<std::string> lines;
    for (int k = 1; k <= 60; ++k) {
        char line[80];
        std::snprintf(line, sizeof line,
                      "Line %02d: caf\xc3\xa9 \xe2\x94\x80\xe2\x94\x80 na\xc3\xafve", k);
        lines.push_back(line);
    }
    return lines;
}

class Targets : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fixture::testDirectory("zelo-targets");
        fixture::writeLines(dir / "doc.txt", documentLines());
    }
    void TearDown() override { fs::remove_all(dir); }

    // The document bound for `target` ("" for the machine's own).
    std::string bind(const std::string& name, const std::string& target) {
        std::string copy = (dir / name).string();
        std::vector<std::string> options = {"--title", "Targets", "--date", "07/15/93 10:00"};
        if (!target.empty()) options.insert(options.end(), {"--target", target});
        RunResult bound = fixture::bindCopy(dir / "doc.txt", copy, options);
        EXPECT_EQ(bound.exitCode, 0) << bound.err;
        return copy;
    }

    fs::path dir;
};

#define SKIP_UNLESS_BUILT(arm)                                                                  \
    if (!fs::exists((arm).image) || !fs::exists((arm).emulator))                                \
    GTEST_SKIP() << (arm).name << ": " << (arm).image << " or " << (arm).emulator               \
                 << " is missing (make cross builds the ARM images, make setup-cross installs " \
                    "the emulator)"

// Every cell of the screen: its text, colours and attributes.
std::vector<std::string> cells(const Term& t) {
    std::vector<std::string> rows;
    for (int row = 1; row <= t.rows(); ++row) {
        std::string line;
        for (int col = 1; col <= 80; ++col) {
            e2e::CellInfo c = t.cell(row, col);
            line += c.text + "\x01" + std::to_string(c.fg) + "," + std::to_string(c.bg) +
                    (c.bold ? "b" : "") + (c.blink ? "k" : "") + (c.reverse ? "r" : "") + "\x02";
        }
        rows.push_back(line);
    }
    return rows;
}

// The screens of the copy after it starts and after each key, each when the copy has taken
// the key and gone quiet.
std::vector<std::vector<std::string>> screensThroughKeys(const std::string& copy,
                                                         const std::string& emulator) {
    Term t({.program = copy, .env = {"TERM=xterm"}, .rows = 25, .cols = 80, .emulator = emulator});
    std::vector<std::vector<std::string>> screens;
    EXPECT_TRUE(t.waitFor("Line 01", 10000)) << t.screenText();
    EXPECT_TRUE(t.settle(300, 10000));
    screens.push_back(cells(t));
    for (std::string_view keys :
         {e2e::key::down, e2e::key::pgDn, e2e::key::right, e2e::key::end, e2e::key::up}) {
        e2e::InputMark mark = t.inputMark();
        t.send(keys);
        EXPECT_TRUE(t.waitInputTaken(mark, 10000)) << e2e::visible(keys);
        EXPECT_TRUE(t.settle(300, 10000));
        screens.push_back(cells(t));
    }
    t.send(e2e::key::esc);
    EXPECT_EQ(t.waitExit(10000).code, 0);
    return screens;
}

TEST_F(Targets, ArmCopiesPipeTheBytesOfTheX86Copy) {
    RunResult native = fixture::runWithoutTerminal({bind("native", "")});
    ASSERT_EQ(native.exitCode, 0) << native.err;
    ASSERT_NE(native.out.find("Line 60: caf\xc3\xa9"), std::string::npos) << native.out;
    for (const ArmTarget& arm : armTargets) {
        SKIP_UNLESS_BUILT(arm);
        std::string copy = bind(arm.name, arm.name);
        RunResult emulated = fixture::runWithoutTerminal({arm.emulator, copy});
        EXPECT_EQ(emulated.exitCode, 0) << arm.name << ": " << emulated.err;
        EXPECT_EQ(emulated.out, native.out) << arm.name;
    }
}

TEST_F(Targets, ArmCopiesShowEveryCellOfTheX86Copy) {
    std::vector<std::vector<std::string>> native = screensThroughKeys(bind("native", ""), "");
    ASSERT_EQ(native.size(), 6u);
    for (const ArmTarget& arm : armTargets) {
        SKIP_UNLESS_BUILT(arm);
        std::vector<std::vector<std::string>> emulated =
            screensThroughKeys(bind(arm.name, arm.name), arm.emulator);
        ASSERT_EQ(emulated.size(), native.size()) << arm.name;
        for (size_t step = 0; step < native.size(); ++step)
            for (size_t row = 0; row < native[step].size(); ++row)
                EXPECT_EQ(emulated[step][row], native[step][row])
                    << arm.name << ", screen " << step << ", row " << row + 1;
    }
}

// The shell line that enters `root` with /dev bound into it and runs the copy there.
std::string enterEmptyRoot(const fs::path& root) {
    return "/bin/mount --rbind /dev '" + (root / "dev").string() + "' && exec /usr/sbin/chroot '" +
           root.string() + "' /copy";
}

TEST_F(Targets, X86CopyOpensInAnEmptyRoot) {
#ifdef ZELO_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizer build's zelo links the sanitizer runtimes, which an empty root "
                    "does not hold";
#endif
    if (::geteuid() != 0) GTEST_SKIP() << "entering an empty root (chroot) needs root";
    if (fixture::runWithoutTerminal({"/usr/bin/unshare", "--mount", "/bin/true"}).exitCode != 0)
        GTEST_SKIP() << "unshare --mount is refused here (no mount namespace to bind /dev in)";
    fs::path root = dir / "root";
    fs::create_directories(root / "dev");
    fs::copy_file(bind("native", ""), root / "copy");
    fs::permissions(root / "copy", fs::perms::owner_all);

    std::vector<std::string> inRoot = {"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
                                       enterEmptyRoot(root)};
    RunResult piped = fixture::runWithoutTerminal(inRoot);
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out.rfind("Line 01: caf\xc3\xa9 \xe2\x94\x80\xe2\x94\x80 na\xc3\xafve\n", 0),
              0u)
        << piped.out;

    Term t({.program = inRoot[0],
            .args = {inRoot.begin() + 1, inRoot.end()},
            .env = {"TERM=xterm-256color"},
            .rows = 25,
            .cols = 80});
    ASSERT_TRUE(t.waitFor("Line 23: caf", 10000)) << t.screenText();
    EXPECT_EQ(t.row(2).rfind("Line 01: caf\xc3\xa9 \xe2\x94\x80\xe2\x94\x80 na\xc3\xafve", 0), 0u)
        << t.screenText();
    EXPECT_NE(t.row(25).find("Targets"), std::string::npos) << t.screenText();
    t.send(e2e::key::esc);
    EXPECT_EQ(t.waitExit(10000).code, 0);
}

}  // namespace
