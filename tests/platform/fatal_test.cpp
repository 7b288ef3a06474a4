// The fatal error report seen from outside: the fatal program fails on purpose with a pipe as
// its standard output (no terminal), and must write a line end, the message and a line end to
// standard error, nothing else, and exit with code 255, also when nobody reads standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../fixtures/temp_dir.h"
#include "platform/fatal.h"

namespace {

namespace fs = std::filesystem;

const char* const FatalProgram = ZELO_BINARY_DIR "/tests/fatal_program";

struct ChildRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readAll(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

// Standard input from /dev/null, standard output a pipe, standard error the descriptor given,
// with the broken-pipe signal at its default whatever this test process does with it.
ChildRun runFatalProgram(const std::vector<std::string>& args, int errFd) {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(errFd, 2);
        close(out[0]);
        std::vector<char*> argv{const_cast<char*>(FatalProgram)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(FatalProgram, argv.data());
        _exit(126);
    }
    close(out[1]);
    ChildRun run;
    run.out = readAll(out[0]);
    close(out[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

// Standard error a file, read back into the run.
ChildRun runFatalProgram(const std::vector<std::string>& args, const std::string& errFile) {
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ChildRun run = runFatalProgram(args, err);
    close(err);
    run.err = fixture::readFile(errFile);
    return run;
}

class FatalTest : public testing::Test {
protected:
    void SetUp() override { savedPath = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"; }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }
    ChildRun runChild(const std::vector<std::string>& args) {
        return runFatalProgram(args, dir + "/stderr");
    }
    fixture::TempDir scratch{"fatal"};
    const std::string dir = scratch.path;
    std::string savedPath;
};

TEST_F(FatalTest, EachFailureReportsItsMessageOnStandardErrorAndExits255) {
    std::ofstream(dir + "/empty.txt").flush();
    fs::create_directory(dir + "/nolpr");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {{"input-missing", dir + "/none.txt"}, "File not found"},
        {{"output-missing-dir", dir + "/nodir/out.txt"}, "Path not found"},
        {{"past-end", dir + "/empty.txt"}, "Input past end of file"},
        {{"bad-channel"}, "Bad file name or number"},
        {{"setcurs"}, "Illegal function call"},
        {{"disk-full"}, "Disk full"},
        {{"printer"}, "Device unavailable"},
    };
    // clang-format on
    setenv("PATH", (dir + "/nolpr").c_str(), 1);  // no spooler for the printer case
    for (const Case& c : cases) {
        ChildRun r = runChild(c.args);
        ASSERT_TRUE(WIFEXITED(r.status)) << c.args[0] << ": status " << r.status;
        EXPECT_EQ(WEXITSTATUS(r.status), 255) << c.args[0];
        EXPECT_EQ(r.err, "\n" + std::string(c.message) + "\n") << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
    }
}

TEST_F(FatalTest, LinesWrittenBeforeTheFailureStayOnStandardOutput) {
    ChildRun r = runChild({"say-then-fail", "before the failure"});
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 255);
    EXPECT_EQ(r.out, "before the failure\n");
    EXPECT_EQ(r.err, "\nBad file name or number\n");
}

TEST_F(FatalTest, AReportNobodyCanReadStillEndsWith255) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    close(err[0]);
    ChildRun r = runFatalProgram({"bad-channel"}, err[1]);
    close(err[1]);
    ASSERT_TRUE(WIFEXITED(r.status))
        << "ended by signal " << (WIFSIGNALED(r.status) ? WTERMSIG(r.status) : 0);
    EXPECT_EQ(WEXITSTATUS(r.status), 255);
}

// A report on standard error may quote a name from outside: its control bytes and the bytes
// that are no UTF-8 are shown as \xHH, the other characters stay.
TEST(FatalReport, AMessageShowsItsControlBytesOnStandardError) {
    const std::string name = "caf\u00e9 \x1b]0;PWN\a\x9b\xff";
    const std::string shown = "caf\u00e9 \\x1B]0;PWN\\x07\\x9B\\xFF";
    EXPECT_EXIT(zelo::FATALERR("Bad " + name), ::testing::ExitedWithCode(255),
                ::testing::Eq("\nBad " + shown + "\n"));
    EXPECT_EXIT(zelo::endWithError("zelo: cannot read " + name), ::testing::ExitedWithCode(1),
                ::testing::Eq("zelo: cannot read " + shown + "\n"));
}

}  // namespace
