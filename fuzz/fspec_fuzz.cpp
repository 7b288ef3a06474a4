// EXTFSPEC on any typed name, against a fixed drive C: of a few directories and files in a
// scratch directory. The first byte of the input picks the default extension, one of the forms
// a caller passes (the program's own text, not the user's); the rest is the typed name. It only looks at the file system: the
// drive's entries and the working directory are the same after every name. A name it finds
// usable comes back as a complete DOS path in upper case whose last name is 8.3, and the
// answer is the same when the typed name and the result are one text.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

#include "dialogs/fspec.h"
#include "fuzz_support.h"
#include "platform/dos.h"

namespace {

namespace fs = std::filesystem;
using namespace zelo;

constexpr int16_t Malformed = -1, Usable = 0, NoSuchDrive = 1, NoSuchDirectory = 2;
const char* const DefaultExtensions[] = {"", "TXT", ".doc", ".", "LONGER"};

const std::string& drive() { return fuzz::scratchDirectory("fspec"); }

std::string workingDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// Every entry under the drive with its kind, so that any change shows.
std::string driveListing() {
    std::string listing;
    for (const auto& entry : fs::recursive_directory_iterator(drive()))
        listing += entry.path().string() + (entry.is_directory() ? "/\n" : "\n");
    return listing;
}

// The drive and the working directory as they were made.
std::string expectedListing, expectedDirectory;

void setUp() {
    dosMapping.root = drive();
    fs::create_directories(drive() + "/WORK/SUB");
    fs::create_directories(drive() + "/WORK/Mixed Case.dir");
    fs::create_directories(drive() + "/TEMP");
    fuzz::writeFile(drive() + "/WORK/REPORT.TXT", "report\r\n");
    fuzz::writeFile(drive() + "/WORK/longer name.text", "long\r\n");
    fuzz::require(::chdir((drive() + "/WORK").c_str()) == 0,
                  "the scratch directory can be entered");
    expectedListing = driveListing();
    expectedDirectory = workingDirectory();
}

// NAME, NAME.EXT or NAME.: at most eight characters, a dot, at most three.
bool isShortName(std::string_view name) {
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return name.size() <= 8;
    std::string_view extension = name.substr(dot + 1);
    return dot <= 8 && extension.size() <= 3 && extension.find('.') == std::string_view::npos;
}

void checkPath(const Text& result) {
    fuzz::require(result.size() >= 3 && result[1] == ':' && result[2] == '\\',
                  "the path starts with its drive's root");
    for (char c : result) {
        fuzz::require(c != '/', "the separators are DOS separators");
        fuzz::require(c < 'a' || c > 'z', "the path is in upper case");
    }
    fuzz::require(isShortName(std::string_view(result).substr(result.rfind('\\') + 1)),
                  "the last name is 8.3");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const Text defaultExt = DefaultExtensions[fuzz::takeByte(rest) % std::size(DefaultExtensions)];
    const Text spec(rest);

    Text result;
    int16_t status = 0x7FFF;
    EXTFSPEC(spec, defaultExt, result, status);
    fuzz::require(status == Malformed || status == Usable || status == NoSuchDrive ||
                      status == NoSuchDirectory,
                  "the status is one of the four");
    if (status == Usable) checkPath(result);

    Text shared = spec;
    int16_t sharedStatus = 0x7FFF;
    EXTFSPEC(shared, defaultExt, shared, sharedStatus);
    fuzz::require(sharedStatus == status, "one text as name and result: the same status");
    fuzz::require(shared == result, "one text as name and result: the same path");

    fuzz::require(CURDRIVE() == "C", "the current drive stays C");
    fuzz::require(workingDirectory() == expectedDirectory, "the working directory stays");
    fuzz::require(driveListing() == expectedListing, "the drive's entries stay as they were");
    return 0;
}
