// The program images tunezelo binds, one per target: where each is found (a tunezelo in a
// build tree takes the images of that tree's builds, an installed one the installed images),
// the one a bind takes for --target and --program, and the targets command that lists them.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "bytes/cp437.h"
#include "format/target.h"
#include "tunezelo.h"

// Where the build that made this tunezelo put its programs, and where an installation puts
// one image per target (IMAGES/TARGET/zelo).
#ifndef ZELO_BUILD_DIR
#define ZELO_BUILD_DIR ""
#endif
#ifndef ZELO_SOURCE_DIR
#define ZELO_SOURCE_DIR ""
#endif
#ifndef ZELO_INSTALLED_IMAGES
#define ZELO_INSTALLED_IMAGES "/usr/local/lib/zelo"
#endif

namespace zelo::tunezelo {

namespace {

// The target this tunezelo itself was built for: a bind without --target makes a copy for
// the machine it runs on.
#if defined(__x86_64__)
constexpr const char* HostTarget = "linux-x86_64";
#elif defined(__aarch64__)
constexpr const char* HostTarget = "linux-aarch64";
#elif defined(__arm__)
constexpr const char* HostTarget = "linux-armhf";
#else
#error "a target of format/target.cpp names the machine tunezelo is built for"
#endif

// Each target's build folder in the source tree, as the build presets name them.
struct BuildFolder {
    const char* target;
    const char* folder;
};
constexpr BuildFolder buildFolders[] = {{"linux-x86_64", "build"},
                                        {"linux-aarch64", "build-aarch64"},
                                        {"linux-armhf", "build-armhf"},
                                        {"windows-x86_64", "build-windows"}};

// The image's file name: a Windows program is found by its extension.
std::string imageFileOf(const Target& target) {
    return target.format == ImageFormat::Pe ? "zelo.exe" : "zelo";
}

const char* buildFolderOf(const Target& target) {
    for (const BuildFolder& row : buildFolders)
        if (std::string(row.target) == target.name) return row.folder;
    return nullptr;
}

bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The directory tunezelo's own file is in, or "" when the system does not say.
std::string ownDirectory() {
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/'));
}

bool inBuildTree() {
    std::string own = ownDirectory();
    char real[PATH_MAX];
    return !own.empty() && ::realpath(ZELO_BUILD_DIR, real) != nullptr && own == real;
}

// A place the image of a target may be, and what kind of place that is.
struct ImagePlace {
    std::string path;
    const char* kind;
};

// Where the image of `target` is looked for, in order: for the machine's own target the zelo
// beside tunezelo; then in a build tree the target's build folder, elsewhere the installed
// images.
std::vector<ImagePlace> placesOf(const Target& target) {
    std::string own = ownDirectory();
    bool buildTree = inBuildTree();
    std::vector<ImagePlace> places;
    const std::string file = imageFileOf(target);
    if (std::string(target.name) == HostTarget && !own.empty())
        places.push_back({own + "/" + file, buildTree ? "build tree" : "beside tunezelo"});
    const char* folder = buildFolderOf(target);
    if (buildTree && folder != nullptr) {
        std::string path = std::string(ZELO_SOURCE_DIR) + "/" + folder + "/" + file;
        if (places.empty() || places[0].path != path) places.push_back({path, "build tree"});
    } else if (!buildTree) {
        places.push_back(
            {std::string(ZELO_INSTALLED_IMAGES) + "/" + target.name + "/" + file, "installed"});
    }
    return places;
}

// The first place that holds a file, or nullptr.
const ImagePlace* foundPlace(const std::vector<ImagePlace>& places) {
    for (const ImagePlace& place : places)
        if (isFile(place.path)) return &place;
    return nullptr;
}

std::string targetNames() {
    std::string names;
    for (size_t i = 0; i < targetCount; ++i)
        names += (i > 0 ? ", " : "") + std::string(targets[i].name);
    return names;
}

const Target& targetFor(const std::string& name) {
    const Target* target = targetNamed(name);
    if (target == nullptr)
        fail("unknown target " + name + " (the targets are " + targetNames() + ")");
    return *target;
}

std::string imageOf(const Target& target) {
    std::vector<ImagePlace> places = placesOf(target);
    if (const ImagePlace* place = foundPlace(places)) return place->path;
    std::string tried;
    for (const ImagePlace& place : places) tried += (tried.empty() ? "" : " nor at ") + place.path;
    fail(std::string("cannot find the ") + target.name + " zelo program (not at " + tried +
         "); name it with --program (see tunezelo targets)");
}

void warnIfDynamic(const ProgramFile& program) {
    if (targetOfImage(program.bytes) != nullptr && !isStaticImage(program.bytes))
        warn(program.path +
             " is not a static program: its copies open only where the libraries it links are "
             "installed");
}

}  // namespace

std::string installedImages() { return ZELO_INSTALLED_IMAGES; }

ProgramFile programForBind(const std::string& programPath, const std::string& targetName) {
    const Target* wanted = targetName.empty() ? nullptr : &targetFor(targetName);
    if (programPath.empty() && wanted == nullptr) wanted = &targetFor(HostTarget);
    ProgramFile program = readProgram(programPath.empty() ? imageOf(*wanted) : programPath);
    const Target* target = targetOfImage(program.bytes);
    if (!targetName.empty() && target != wanted)
        fail(program.path + " is " +
             (target == nullptr ? std::string("no program of a known target")
                                : std::string("the ") + target->name + " program") +
             ", not the " + wanted->name + " one");
    if (!programPath.empty()) warnIfDynamic(program);
    return program;
}

std::string copyNameFor(const ProgramFile& program, const std::string& copy) {
    const Target* target = targetOfImage(program.bytes);
    if (target == nullptr || target->format != ImageFormat::Pe) return copy;
    const std::string name = copy.substr(copy.rfind('/') + 1);
    if (name.find('.') != std::string::npos) return copy;
    note("the Windows copy is named " + copy + ".exe: Windows runs a program by its extension");
    return copy + ".exe";
}

const char* targetNameOf(const ProgramFile& program) {
    const Target* target = targetOfImage(program.bytes);
    return target == nullptr ? "unknown" : target->name;
}

int listTargets(const std::vector<std::string>& words) {
    if (!words.empty()) fail("targets takes no arguments (try tunezelo help targets)");
    for (size_t i = 0; i < targetCount; ++i) {
        const Target& target = targets[i];
        std::vector<ImagePlace> places = placesOf(target);
        const ImagePlace* found = foundPlace(places);
        std::string where = found != nullptr ? found->path + " (" + found->kind + ")"
                                             : "not found (looked at " + places.back().path + ")";
        // A path is outside data: its control bytes are shown, never sent.
        std::printf("%s%s: %s\n", target.name,
                    std::string(target.name) == HostTarget ? " (the default)" : "",
                    visibleName(where).c_str());
        std::printf("  opens on %s\n", target.machines);
    }
    return finishOutput();
}

}  // namespace zelo::tunezelo
