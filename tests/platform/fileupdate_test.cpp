// Files written over in place, the way taken for a file of several names or one whose
// directory takes no new file: once committed, the file holds the new content and no byte of
// the old one behind it, under every name, whether the new content is shorter or longer. And
// the last bytes an append holds to start writing at an end-of-file mark.
#include "platform/fileupdate.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "../fixtures/temp_dir.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;

// The new content written over the file at `path` and committed; the way the update took, or
// None when a step failed.
UpdateWay overwrite(const std::string& path, const std::string& content) {
    FileUpdate update;
    if (updateBegin(update, path, false) != 0) return UpdateWay::None;
    UpdateWay way = update.way;
    ssize_t written = ::pwrite(update.fd, content.data(), content.size(), 0);
    if (written != static_cast<ssize_t>(content.size())) {
        updateAbandon(update);
        return UpdateWay::None;
    }
    return updateCommit(update, static_cast<int64_t>(content.size())) == 0 ? way : UpdateWay::None;
}

// Root is made an ordinary user, so that a directory's permissions hold for it.
void becomeOrdinaryUser() {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                           setresuid(65534, 65534, 65534) != 0))
        _exit(3);
    prctl(PR_SET_DUMPABLE, 1);  // /proc/self stays the process's own after the change of user
}

struct Contents {
    const char* what;
    std::string before, after;
};

const Contents contentCases[] = {
    {"shorter", "the old content, longer than the new one", "new"},
    {"one byte shorter", "abcd", "xyz"},
    {"longer", "old", "the new content, longer than the old one"},
    {"empty", "the old content", ""},
};

class FileUpdateTest : public ::testing::Test {
protected:
    void SetUp() override { ::chmod(dir.path.c_str(), 0755); }
    void TearDown() override { unnamedFilesAllowed = true; }

    fixture::TempDir dir{"fileupdate"};
};

TEST_F(FileUpdateTest, AFileOfTwoNamesHoldsExactlyTheNewContentUnderBoth) {
    for (const Contents& c : contentCases) {
        SCOPED_TRACE(c.what);
        fixture::writeFile(dir.file("one.txt"), c.before);
        fs::create_hard_link(dir.file("one.txt"), dir.file("two.txt"));
        EXPECT_EQ(overwrite(dir.file("one.txt"), c.after), UpdateWay::InPlace);
        EXPECT_EQ(fixture::readFile(dir.file("one.txt")), c.after);
        EXPECT_EQ(fixture::readFile(dir.file("two.txt")), c.after);
        fs::remove(dir.file("one.txt"));
        fs::remove(dir.file("two.txt"));
    }
}

// Written by an ordinary user, for whom the directory's permissions hold, and both with and
// without files that have no name yet: neither can be made in such a directory.
TEST_F(FileUpdateTest, AFileInADirectoryThatTakesNoNewFileHoldsExactlyTheNewContent) {
    fs::create_directory(dir.file("locked"));
    const std::string file = dir.file("locked/old.txt");
    for (bool unnamed : {true, false}) {
        for (const Contents& c : contentCases) {
            SCOPED_TRACE(std::string(c.what) + (unnamed ? "" : ", named files only"));
            unnamedFilesAllowed = unnamed;
            ::chmod(dir.file("locked").c_str(), 0755);
            fixture::writeFile(file, c.before);
            ::chmod(file.c_str(), 0666);
            ::chmod(dir.file("locked").c_str(), 0555);
            auto asOrdinaryUser = [&] {
                becomeOrdinaryUser();
                _exit(overwrite(file, c.after) == UpdateWay::InPlace ? 0 : 1);
            };
            EXPECT_EXIT(asOrdinaryUser(), ::testing::ExitedWithCode(0), "");
            EXPECT_EQ(fixture::readFile(file), c.after);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("locked")), {}), 1)
                << "nothing is left beside the file";
        }
    }
    ::chmod(dir.file("locked").c_str(), 0755);
}

// An append holds the file's last bytes, where writing may start at an end-of-file mark: all of
// a short file, the last UpdateTailSize bytes of a longer one, with where they start.
TEST_F(FileUpdateTest, AnAppendHoldsTheLastBytesOfTheFile) {
    for (size_t size : {size_t{0}, size_t{5}, size_t{128}, size_t{129}, size_t{200}}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        std::string bytes;
        for (size_t k = 0; k < size; ++k) bytes += static_cast<char>('a' + k % 26);
        fixture::writeFile(dir.file("log.txt"), bytes);
        FileUpdate update;
        ASSERT_EQ(updateBegin(update, dir.file("log.txt"), true), 0);
        EXPECT_EQ(update.way, UpdateWay::Append);
        size_t tail = std::min(size, static_cast<size_t>(UpdateTailSize));
        EXPECT_EQ(update.oldTail, bytes.substr(size - tail));
        EXPECT_EQ(update.tailAt, static_cast<int64_t>(size - tail));
        updateAbandon(update);
        EXPECT_EQ(fixture::readFile(dir.file("log.txt")), bytes);
    }
}

}  // namespace
}  // namespace zelo
