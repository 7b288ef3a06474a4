// Starts the platform and then fails on purpose in the way its first argument names, so that a
// test can watch the fatal error report from outside: what reaches standard output and
// standard error, and the exit code.
//   fatal_program input-missing PATH | output-missing-dir PATH | past-end PATH | bad-channel
//                 | setcurs | disk-full | printer | say-then-fail TEXT
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/terminal.h"

using namespace zelo;

namespace {

void readPastEnd(const std::string& path) {
    FOPEN(path, 1, ChannelMode::Input);
    while (!FATEND(1)) FGETLINE(1);
    FGETLINE(1);
}

void fail(const std::string& how, const std::string& arg) {
    if (how == "input-missing") FOPEN(arg, 1, ChannelMode::Input);
    if (how == "output-missing-dir") FOPEN(arg, 2, ChannelMode::Output);
    if (how == "past-end") readPastEnd(arg);
    if (how == "bad-channel") FSEEK(7, 1);
    if (how == "setcurs") SETCURS(0, 1);
    if (how == "disk-full") {
        FOPEN("/dev/full", 2, ChannelMode::Output);
        FWRITE(2, "x", true);
    }
    if (how == "printer") {
        FOPEN("LPT1:BIN", 2, ChannelMode::Output);
        FWRITE(2, "page", true);
        FCLOSE(2);
    }
    if (how == "say-then-fail") {
        PUTLINE(arg);
        FSEEK(7, 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    platformStart(argc, argv);
    std::string how = argc > 1 ? argv[1] : "";
    fail(how, argc > 2 ? argv[2] : "");
    std::fprintf(stderr, "fatal_program: \"%s\" did not fail\n", how.c_str());
    return 1;
}
