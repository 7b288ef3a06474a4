// The DOS-name mapping against a real directory tree with mixed-case names: DOS paths to host
// paths (case-blind matching, exact match first, missing names in lower case, other drives
// missing) and host paths back to DOS form; and FOPEN reaching files through it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "../fixtures/temp_drive.h"
#include "platform/dos.h"
#include "platform/files.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;

class DosNamesTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root + "/Tmp/Sub");
        fs::create_directories(root + "/Data");
        fs::create_directories(root + "/DATA");
        std::ofstream(root + "/Tmp/OUT.txt") << "out";
        fs::create_directories(root + "/Documents");
        std::ofstream(root + "/Tmp/VeryLongName.text") << "long";
        std::ofstream(root + "/Tmp/reportcard.txt") << "a";
        std::ofstream(root + "/Tmp/reportcards.txt") << "b";
    }
    void TearDown() override { FCLOSE(); }

    fixture::TempDrive drive{"names"};
    const std::string root = drive.root.string();
};

TEST_F(DosNamesTest, DosPathsReachHostPaths) {
    struct Case {
        const char* dos;
        std::string host;   // below the root
    };
    const Case cases[] = {
        {"C:\\TMP\\OUT.TXT", "/Tmp/OUT.txt"},
        {"c:/tmp/out.txt", "/Tmp/OUT.txt"},
        {"\\tmp/Out.Txt", "/Tmp/OUT.txt"},
        {"C:\\TMP\\SUB", "/Tmp/Sub"},
        {"C:\\TMP\\NEW.TXT", "/Tmp/new.txt"},
        {"\\NOSUCH\\DIR\\FILE.TXT", "/nosuch/dir/file.txt"},
        {"\\Data", "/Data"},                   // an exact match comes first
        {"\\DATA", "/DATA"},
        {"\\data", "/DATA"},                   // of several matches, the first in byte order
        {"C:\\", "/"},
        {"\\", "/"},
        {"\\TMP\\", "/Tmp/"},
        {"C:\\\\TMP\\\\OUT.TXT", "/Tmp/OUT.txt"},
        // A name cut to 8.3 reaches the one longer host name it stands for...
        {"C:\\DOCUMENT\\X.TXT", "/Documents/x.txt"},
        {"\\TMP\\VERYLONG.TEX", "/Tmp/VeryLongName.text"},
        // ...but of two it names neither: a new file, not another one.
        {"\\TMP\\REPORTCA.TXT", "/Tmp/reportca.txt"},
    };
    for (const Case& c : cases) {
        std::string expected = c.host == "/" ? root : root + c.host;
        EXPECT_EQ(hostPath(c.dos), expected) << c.dos;
    }
}

TEST_F(DosNamesTest, RelativeNamesStartAtTheWorkingDirectory) {
    fs::current_path(root + "/Tmp");
    EXPECT_EQ(hostPath("OUT.TXT"), "OUT.txt");
    EXPECT_EQ(hostPath("C:OUT.TXT"), "OUT.txt");
    EXPECT_EQ(hostPath("sub\\X.TXT"), "Sub/x.txt");
    EXPECT_EQ(hostPath("..\\DATA"), "../DATA");
    EXPECT_EQ(hostPath(""), "");
}

TEST_F(DosNamesTest, OtherDrivesDoNotExist) {
    for (const char* dos : {"Q:\\TMP\\OUT.TXT", "A:\\", "d:out.txt"}) {
        struct stat st;
        EXPECT_NE(stat(hostPath(dos).c_str(), &st), 0) << dos << " reached " << hostPath(dos);
    }
}

TEST_F(DosNamesTest, HostPathsInDosForm) {
    struct Case {
        std::string host;
        const char* dos;
    };
    const Case cases[] = {
        {root + "/Tmp/OUT.txt", "\\TMP\\OUT.TXT"},
        {root, "\\"},
        {root + "/", "\\"},
        {root + "/Tmp/./Sub/../OUT.txt", "\\TMP\\OUT.TXT"},
        {root + "-other/x", ""},               // outside the root: no DOS form
        {"/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(dosPathOf(c.host), c.dos) << c.host;

    fs::current_path(root + "/Tmp");
    EXPECT_EQ(dosPathOf("Sub"), "\\TMP\\SUB");
    dosMapping.root = "/";
    EXPECT_EQ(dosPathOf("/usr/lib"), "\\USR\\LIB");
    EXPECT_EQ(dosPathOf("/"), "\\");
}

TEST_F(DosNamesTest, TheDosFormOfAnExistingPathLeadsBackToIt) {
    // Data and DATA share one DOS form; it leads to the exact match.
    for (const char* below : {"/Tmp/OUT.txt", "/Tmp/Sub", "/DATA"})
        EXPECT_EQ(hostPath(dosPathOf(root + below)), root + below) << below;
}

TEST_F(DosNamesTest, ChannelsOpenTheFilesTheMappingReaches) {
    FOPEN("C:\\TMP\\OUT.TXT", 1, ChannelMode::Input);
    EXPECT_EQ(FGETLINE(1), "out");
    FCLOSE(1);
    FOPEN("C:\\TMP\\COPY.TXT", 2, ChannelMode::Output);
    FWRITE(2, "copy", true);
    FCLOSE(2);
    std::ifstream in(root + "/Tmp/copy.txt", std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), "copy\r\n");
}

}  // namespace
}  // namespace zelo
