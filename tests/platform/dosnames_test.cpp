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
        std::ofstream(root + "/Tmp/notes.txt.gpg") << "secret";
        std::ofstream(root + "/Tmp/zelo.ini~") << "old";
        std::ofstream(root + "/Tmp/caf\u00e9.txt") << "accent";
        fs::create_directories(root + "/Tmp/Stra\u00dfe");
    }
    void TearDown() override { FCLOSE(); }

    fixture::TempDrive drive{"names"};
    const std::string root = drive.root.string();
};

TEST_F(DosNamesTest, DosPathsReachHostPaths) {
    struct Case {
        const char* dos;
        std::string host;  // below the root
    };
    // clang-format off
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
        {"\\TMP\\VERYLONGNAME.TEXT", "/Tmp/VeryLongName.text"},
        // A name reaches no longer host name, however its 8.3 form reads: it is a new one.
        {"C:\\DOCUMENT\\X.TXT", "/document/x.txt"},
        {"\\TMP\\VERYLONG.TEX", "/Tmp/verylong.tex"},
        {"\\TMP\\NOTES.TXT", "/Tmp/notes.txt"},
        {"\\TMP\\ZELO.INI", "/Tmp/zelo.ini"},
        // "." and ".." go by the text, and nothing climbs above the root.
        {"\\TMP\\NOSUCH\\..\\.\\OUT.TXT", "/Tmp/OUT.txt"},
        {"\\..\\TMP", "/Tmp"},
        // A typed name is in the display's code page, a host name in UTF-8; an accented
        // capital differs from its small letter in case alone, a plain letter is another name.
        {"\\TMP\\CAF\x82.TXT", "/Tmp/caf\u00e9.txt"},
        {"\\TMP\\CAF\x90.TXT", "/Tmp/caf\u00e9.txt"},
        {"\\TMP\\CAFE.TXT", "/Tmp/cafe.txt"},
        {"\\TMP\\STRA\xe1" "E\\N\x9a.TXT", "/Tmp/Stra\u00dfe/n\u00fc.txt"},
    };
    // clang-format on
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
    // clang-format off
    const Case cases[] = {
        {root + "/Tmp/OUT.txt", "\\TMP\\OUT.TXT"},
        {root, "\\"},
        {root + "/", "\\"},
        {root + "/Tmp/./Sub/../OUT.txt", "\\TMP\\OUT.TXT"},
        {root + "/Tmp/caf\u00e9.txt", "\\TMP\\CAF\x82.TXT"},
        {root + "/Tmp/\u65e5\u672c", "\\TMP\\\u65e5\u672c"},   // no code for them: as they are
        {root + "/Tmp/caf\xc3\xe9.txt", "\\TMP\\CAF\xc3\xe9.TXT"},  // no UTF-8: as it is, not as é
        {root + "-other/x", ""},               // outside the root: no DOS form
        {"/", ""},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(dosPathOf(c.host), c.dos) << c.host;

    fs::current_path(root + "/Tmp");
    EXPECT_EQ(dosPathOf("Sub"), "\\TMP\\SUB");
    dosMapping.root = "/";
    EXPECT_EQ(dosPathOf("/usr/lib"), "\\USR\\LIB");
    EXPECT_EQ(dosPathOf("/"), "\\");
}

TEST_F(DosNamesTest, TheDosFormOfAnExistingPathLeadsBackToIt) {
    // Data and DATA share one DOS form; it leads to the exact match.
    for (const char* below : {"/Tmp/OUT.txt", "/Tmp/Sub", "/DATA", "/Tmp/caf\u00e9.txt"})
        EXPECT_EQ(hostPath(dosPathOf(root + below)), root + below) << below;
}

// The DOS form of the working directory and of the executable's directory is upper-cased and
// splits a name that holds "\\"; it still leads back to exactly that directory, never to a
// sibling whose name differs in case or reads the same in DOS form.
TEST_F(DosNamesTest, DirectoriesFromTheSystemLeadBackToThemselves) {
    for (const char* dir : {"x/cc/Foo", "x/cc/foo", "back/slash", "back\\slash", "q?dir",
                            "x/jos\u00e9", "x/\u65e5\u672c"})
        fs::create_directories(root + "/" + dir);
    for (const char* dir : {"x/cc/foo", "back\\slash", "q?dir", "x/jos\u00e9", "x/\u65e5\u672c"}) {
        SCOPED_TRACE(dir);
        const std::string host = root + "/" + dir;
        fs::current_path(host);
        EXPECT_EQ(hostPath("C:" + dosPathOf(host) + "\\F.TXT"), host + "/f.txt");
        fs::current_path(root);
        dosMapping.exePath = host + "/zelo";
        EXPECT_EQ(hostPath("C:" + dosPathOf(host) + "\\ZELO.INI"), host + "/zelo.ini");
        EXPECT_EQ(hostPath(dosPathOf(host)), host);
    }
    // A path as the user types it is matched name by name: Foo is not the working directory foo.
    fs::current_path(root + "/x/cc/foo");
    EXPECT_EQ(hostPath("\\x\\cc\\Foo\\a.txt"), root + "/x/cc/Foo/a.txt");
    EXPECT_EQ(fs::path(hostPath("\\X\\CC\\FOO\\..\\B.TXT")).lexically_normal(),
              root + "/x/cc/b.txt");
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
