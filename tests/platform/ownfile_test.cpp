// The running program's own file: the places argv[0] and PATH name, in the shell's order, and
// the file found when the running image's name is there.
#include "platform/ownfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelo;

namespace {

TEST(OwnFileCandidates, ArgvZeroWithASlashIsTheFileElsePathIsSearchedInOrder) {
    using List = std::vector<std::string>;
    struct Case {
        const char* argv0;
        const char* path;
        List candidates;
    };
    const Case cases[] = {
        {"/opt/docs/MANUAL", "/bin", {"/opt/docs/MANUAL"}},
        {"docs/MANUAL", "/bin", {"docs/MANUAL"}},
        {"./MANUAL", "", {"./MANUAL"}},
        {"MANUAL", "/usr/bin:/bin", {"/usr/bin/MANUAL", "/bin/MANUAL"}},
        // An empty entry, at either end or inside, is the current directory.
        {"MANUAL", ":/bin::/opt/", {"./MANUAL", "/bin/MANUAL", "./MANUAL", "/opt//MANUAL"}},
        {"MANUAL", "", {"./MANUAL"}},
        {"", "/bin", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ownFileCandidates(c.argv0, c.path), c.candidates) << c.argv0 << " on " << c.path;
}

TEST(FindOwnFile, TheRunningImageWhereTheSystemNamesIt) {
    // Whatever argv[0] says: the running image cannot be misdirected by names.
    EXPECT_EQ(findOwnFile("no-such-program"), RunningImage);
    EXPECT_EQ(findOwnFile(nullptr), RunningImage);
}

}  // namespace
