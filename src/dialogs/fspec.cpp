// The file-spec canonicaliser EXTFSPEC (a name as the user types it made a complete DOS path
// in upper case with 8.3 names, and judged).
#include "dialogs/fspec.h"

#include "platform/dos.h"

namespace zelo {

namespace {

constexpr int16_t Usable = 0;
constexpr int16_t Malformed = -1;
constexpr int16_t NoSuchDrive = 1;
constexpr int16_t NoSuchDirectory = 2;

constexpr int32_t BaseLength = 8;
constexpr int32_t ExtensionLength = 3;
constexpr int32_t RootLength = 3;  // "C:\"

// Bytes a DOS file name cannot hold, besides the control codes.
const Text ForbiddenChars = "\"+,;<=>[]|";

bool isMalformed(unsigned char c) {
    return c < 32 || c == 127 || ForbiddenChars.find(static_cast<char>(c)) != Text::npos;
}

// Every character is judged, and "/" becomes the DOS separator on the way.
int16_t checkCharacters(Text& s) {
    int16_t status = Usable;
    for (char& c : s) {
        if (isMalformed(static_cast<unsigned char>(c))) status = Malformed;
        if (c == '/') c = '\\';
    }
    return status;
}

Text defaultExtension(const Text& defaultExt) {
    Text e = UPPERTXT(defaultExt);
    if (TAKELEFT(e, 1) == ".") return SUBTEXT(e, 2, ExtensionLength);
    return TAKELEFT(e, ExtensionLength);
}

// A name cut to the 8.3 form at its first "."; extension receives what followed that dot.
Text cutName(const Text& name, Text& extension) {
    int16_t dot = TEXTPOS(name, ".");
    extension.clear();
    if (dot == 0) return TAKELEFT(name, BaseLength);
    extension = SUBTEXT(name, dot + 1, ExtensionLength);
    return TAKELEFT(TAKELEFT(name, dot - 1), BaseLength) + "." + extension;
}

// The drive part: an optional letter and ":" at the front of s. The current drive is the
// same afterwards as before.
Text takeDrive(Text& s, int16_t& status) {
    int16_t colon = TEXTPOS(s, ":");
    if (colon == 0) return CURDRIVE();
    if (colon != 2) {
        status = Malformed;
        return "";
    }
    Text drive = TAKELEFT(s, 1);
    s = SUBTEXT(s, 3);
    Text current = CURDRIVE();
    if (!SAMETEXT(drive, current)) {
        SETDRIVE(drive);
        if (!SAMETEXT(CURDRIVE(), drive)) status = NoSuchDrive;
        SETDRIVE(current);
    }
    return drive;
}

// From the root when s starts with "\", else from the drive's current directory. True when a
// relative path starts at the root, the drive's current directory being the root or unknown.
bool startPath(Text& s, const Text& drive, Text& result) {
    if (TAKELEFT(s, 1) == "\\") {
        s = SUBTEXT(s, 2);
        return false;
    }
    Text directory = SUBTEXT(CURDIR(drive), 2);
    if (!directory.empty()) result += directory + "\\";
    return directory.empty();
}

// Drops the last directory name of result, keeping the "\" before it.
void dropLastName(Text& result) {
    do {
        result.pop_back();
    } while (!result.empty() && result.back() != '\\');
}

void appendDirectory(const Text& name, Text& result, int16_t& status) {
    if (name == "..") {
        if (static_cast<int32_t>(result.size()) > RootLength)
            dropLastName(result);
        else
            status = Malformed;  // above the root
    } else if (name != ".") {
        Text extension;
        result += cutName(name, extension) + "\\";
    }
}

// Moves every directory name of s, up to its last "\", onto result.
void takeDirectories(Text& s, Text& result, int16_t& status) {
    int16_t k;
    do {
        if (s == "." || s == "..") s += "\\";
        k = TEXTPOS(s, "\\");
        if (k == 1) status = Malformed;  // an empty name, as in "\\"
        if (k > 1) {
            Text name = TAKELEFT(s, k - 1);
            s = SUBTEXT(s, k + 1);
            appendDirectory(name, result, status);
        }
    } while (k > 0 && status == Usable);
}

// The result is the DOS form, cut to 8.3 and upper-cased, that the messages show. The file
// system is asked about the names as typed, uncut and in their own case, and about a relative
// path from the working directory itself: neither a cut name nor the DOS form of the working
// directory may stand for another entry than the one the copy then writes.
struct TypedPath {
    Text directory;  // up to and including its last separator, drive included
    Text name;       // what follows: the part that s still holds, uncut
};

TypedPath typedPath(const Text& spec, const Text& s, bool rootedRelative) {
    int32_t nameLength = static_cast<int32_t>(s.size());
    TypedPath typed{TAKELEFT(spec, static_cast<int32_t>(spec.size()) - nameLength),
                    TAKERGHT(spec, nameLength)};
    if (rootedRelative) typed.directory.insert(TEXTPOS(typed.directory, ":") > 0 ? 2 : 0, 1, '\\');
    return typed;
}

// The directory part as a path DIREXIST takes: without its last separator, unless that is all
// there is of it; the working directory itself when it is empty.
Text directoryOf(const TypedPath& typed) {
    Text dir = typed.directory;
    if (dir.empty()) return ".";
    if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && dir[dir.size() - 2] != ':')
        dir.pop_back();
    return dir;
}

bool directoryPartMissing(const Text& result, const TypedPath& typed) {
    return static_cast<int32_t>(result.size()) > RootLength && !DIREXIST(directoryOf(typed));
}

}  // namespace

void EXTFSPEC(const Text& spec, const Text& defaultExt, Text& result, int16_t& status) {
    // Copied first: spec and result may be one text, and result is cleared below.
    const Text typedSpec = spec;  // NOLINT(performance-unnecessary-copy-initialization)
    Text s = UPPERTXT(typedSpec);
    Text e = defaultExtension(defaultExt);
    result.clear();
    status = s.empty() ? Malformed : Usable;
    if (checkCharacters(s) == Malformed) status = Malformed;
    if (status == Malformed) return;

    Text drive = takeDrive(s, status);
    if (TEXTPOS(s, ":") > 0) status = Malformed;
    result = drive + ":\\";
    if (status == Malformed) return;

    bool rootedRelative = startPath(s, drive, result);
    takeDirectories(s, result, status);
    if (status == Malformed) return;
    const TypedPath typed = typedPath(typedSpec, s, rootedRelative);

    Text extension;
    bool hadDot = TEXTPOS(s, ".") > 0;
    s = cutName(s, extension);
    if (TEXTPOS(extension, ".") > 0) status = Malformed;
    if (s.empty()) {
        if (directoryPartMissing(result, typed)) status = NoSuchDirectory;
        result += "*.*";
        return;
    }
    if (status == Usable) {
        if (DIREXIST(typed.directory + typed.name)) {
            result += s + "\\*.*";
            return;
        }
        if (directoryPartMissing(result, typed)) status = NoSuchDirectory;
    }
    result += s;
    if (!hadDot) result += "." + e;
}

}  // namespace zelo
