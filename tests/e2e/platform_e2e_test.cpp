// End-to-end: what the terminal side of the platform does for a user of a bound copy. A
// terminal without colours shows the bars in its own attributes; Alt keys arrive whether the
// terminal sends them as ESC and the key or as the eighth bit; Ctrl-Z under a job-control shell
// stops the copy with the terminal restored, and fg brings its screen back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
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
using fixture::trimmed;

const std::string Title = "Platform test";
const std::string Date = "07/15/93 10:00";

// The SGR parameters in the output that choose a colour (30-49, 90-107), as "CSI params m".
std::vector<std::string> colourCodesIn(const std::string& output) {
    std::vector<std::string> found;
    const std::regex sgr("\x1b\\[([0-9;]*)m");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), sgr);
         it != std::sregex_iterator(); ++it) {
        std::string parameters = (*it)[1];
        std::regex number("[0-9]+");
        for (auto n = std::sregex_iterator(parameters.begin(), parameters.end(), number);
             n != std::sregex_iterator(); ++n) {
            int value = std::stoi(n->str());
            if ((value >= 30 && value <= 49) || (value >= 90 && value <= 107)) {
                found.push_back(e2e::visible(it->str()));
                break;
            }
        }
    }
    return found;
}

class Platform : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fixture::testDirectory("zelo-platform");
        fixture::writeLines(dir / "doc.txt", fixture::numberedLines(60));
        copy = (dir / "PLATFORM").string();
        fixture::RunResult bound = fixture::bindCopy(
            (dir / "doc.txt").string(), copy,
            {"--name", "PLATFORM", "--title", Title, "--date", Date});
        ASSERT_EQ(bound.exitCode, 0) << bound.err;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The copy in the pseudo-terminal, its first screen complete (the status row comes last).
    std::unique_ptr<Term> start(const std::vector<std::string>& env) {
        auto t = std::make_unique<Term>(
            e2e::TermOptions{.program = copy, .env = env, .cwd = dir.string()});
        EXPECT_TRUE(t->waitFor([&] { return t->row(25).find("Line     1:   60") != std::string::npos; }))
            << t->screenText();
        return t;
    }

    fs::path dir;
    std::string copy;
};

// On a vt100 (terminfo with rev and bold, no colours) the monochrome set is chosen, and its
// bars and a marked line are reverse video, the text plain or bright: no colour code is sent,
// which such a terminal would ignore.
TEST_F(Platform, ATerminalWithoutColoursShowsTheBarsInReverseVideo) {
    auto t = start({"TERM=vt100", "ZELO_MOUSE=off"});
    t->send(key::alt('m'));
    ASSERT_TRUE(t->waitFor([&] { return t->cell(2, 1).reverse; })) << t->screenText();
    EXPECT_TRUE(t->cell(1, 1).reverse) << "the help line";
    EXPECT_TRUE(t->cell(25, 40).reverse) << "the status line";
    EXPECT_FALSE(t->cell(3, 1).reverse) << "a line not marked";
    EXPECT_TRUE(t->cell(3, 1).bold) << "the monochrome set's bright text";
    t->send("q");
    EXPECT_EQ(t->waitExit().describe(), "exit 0");
    EXPECT_EQ(colourCodesIn(t->output()), std::vector<std::string>{});
}

}  // namespace
