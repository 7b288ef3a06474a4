// The running program's own file on Windows: the module's file as GetModuleFileNameW gives it,
// in its DOS form, which FOPEN's names lead back to exactly (its directory is one the system
// gave, so a name the code page cannot hold is no obstacle).
#include "platform/ownfile.h"

#include "winhost.h"

namespace zelo {

// Windows has no name that stands for the running image itself: the module's file is asked
// for instead (findOwnFile).
const char* const RunningImage = "";

std::vector<std::string> ownFileCandidates(const std::string& argv0,
                                           const std::string& searchPath) {
    if (argv0.empty()) return {};
    if (argv0.find_first_of("\\/:") != std::string::npos) return {argv0};
    std::vector<std::string> candidates;
    size_t start = 0;
    while (true) {
        size_t semicolon = searchPath.find(';', start);
        std::string directory = searchPath.substr(start, semicolon - start);
        candidates.push_back((directory.empty() ? std::string(".") : directory) + "\\" + argv0);
        if (semicolon == std::string::npos) return candidates;
        start = semicolon + 1;
    }
}

std::string findOwnFile(const char*) { return dosFullPathOf(moduleFilePath()); }

}  // namespace zelo
