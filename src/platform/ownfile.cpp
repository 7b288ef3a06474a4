// The running program's own file: /proc/self/exe, which names the running image itself, and
// where /proc is missing (an empty root, a container without it) the file the shell started,
// found as the shell found it.
#include "platform/ownfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace zelo {

const char* const RunningImage = "/proc/self/exe";

namespace {

// The search path of execvp when PATH is unset.
constexpr const char* DefaultSearchPath = "/bin:/usr/bin";

bool isProgramFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), R_OK | X_OK) == 0;
}

}  // namespace

std::vector<std::string> ownFileCandidates(const std::string& argv0,
                                           const std::string& searchPath) {
    if (argv0.empty()) return {};
    if (argv0.find('/') != std::string::npos) return {argv0};
    std::vector<std::string> candidates;
    size_t start = 0;
    while (true) {
        size_t colon = searchPath.find(':', start);
        std::string directory = searchPath.substr(start, colon - start);
        candidates.push_back((directory.empty() ? std::string(".") : directory) + "/" + argv0);
        if (colon == std::string::npos) return candidates;
        start = colon + 1;
    }
}

std::string findOwnFile(const char* argv0) {
    if (::access(RunningImage, R_OK) == 0) return RunningImage;
    const char* searchPath = std::getenv("PATH");
    for (const std::string& candidate : ownFileCandidates(
             argv0 == nullptr ? "" : argv0, searchPath == nullptr ? DefaultSearchPath : searchPath))
        if (isProgramFile(candidate)) return candidate;
    return RunningImage;
}

}  // namespace zelo
