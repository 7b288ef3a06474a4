// tunezelo: binds a document to a copy of ZELO, rewrites a copy's default options, shows what
// a copy carries, and draws logo blocks. Every check is made before anything is written; an
// error is one line on stderr and exit code 1.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <map>

#include "bytes/bytes.h"
#include "bytes/cp437.h"
#include "format/layout.h"
#include "format/slots.h"
#include "tunezelo.h"

namespace zelo::tunezelo {

namespace {

// Used for the copy that bind writes, and by permissionsOf when it cannot read a file's mode.
constexpr unsigned ProgramMode = 0755;
// A logo block is data for bind --logo, so it gets no execute bits.
constexpr unsigned DataMode = 0644;
// This length and the next cut the values derived from file names. A value typed after --name or
// --title is passed to setSlotField at full length instead.
constexpr int32_t NameLength = 8;
constexpr int32_t TitleLength = 30;

// ---- Command-line words ---------------------------------------------------------------------

struct OptionRule {
    // Spelled with its dashes, since findRule compares it with the typed word as a whole;
    // abbreviations do not match.
    const char* name;
    // When false the option is a flag: it consumes no further word, and "=VALUE" after it is an
    // error.
    bool takesValue;
};

struct Arguments {
    std::vector<std::string> positional;
    // A repeated option overwrites the earlier value, so "-o a -o b" leaves b.
    std::map<std::string, std::string> options;  // a flag holds ""
    // A word after "--" that looks like an option, which a miscount of the rest is likely owed to.
    std::string optionAfterEnd;
};

const OptionRule bindOptions[] = {{"-o", true},        {"--name", true},     {"--title", true},
                                  {"--date", true},    {"--options", true},  {"--logo", true},
                                  {"--program", true}, {"--encoding", true}, {"--keep-tabs", false},
                                  {"--target", true}};
const OptionRule logoOptions[] = {{"-o", true}, {"--codes", true}};

// Taking the array by reference lets the compiler deduce its size, so the tables need no end
// marker. The result points into the table, or is null when the name is not in it.
template <size_t N>
const OptionRule* findRule(const OptionRule (&rules)[N], const std::string& name) {
    for (const OptionRule& rule : rules)
        if (name == rule.name) return &rule;
    return nullptr;
}

// The words after the command: options (with "--name VALUE" or "--name=VALUE"), then the rest.
template <size_t N>
Arguments parseArguments(const std::vector<std::string>& words, const OptionRule (&rules)[N],
                         const std::string& command) {
    Arguments arguments;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" is shorter than two characters and so counts as an operand, which is how bind
        // can be given standard input. An empty word is an operand too.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            // Only the first such word is kept. Cutting at "=" lets "--title=X" be recognised as
            // --title; without a "=" the whole word is compared.
            if (optionsEnded && arguments.optionAfterEnd.empty() && word.size() >= 2 &&
                word[0] == '-' && findRule(rules, word.substr(0, word.find('='))) != nullptr)
                arguments.optionAfterEnd = word;
            arguments.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // The first "=" splits the word, so "--title=a=b" sets --title to "a=b".
        size_t equals = word.find('=');
        std::string name = word.substr(0, equals);
        const OptionRule* rule = findRule(rules, name);
        if (rule == nullptr)
            fail("unknown option " + name + " for " + command + " (try tunezelo help " + command +
                 ")");
        if (!rule->takesValue) {
            if (equals != std::string::npos) fail(name + " takes no value");
            arguments.options[name] = "";
        } else if (equals != std::string::npos) {
            // "--title=" stores an empty value, which has still reports as given.
            arguments.options[name] = word.substr(equals + 1);
        } else {
            if (i + 1 >= words.size()) fail(name + " needs a value");
            // The next word is taken whatever it looks like, so a value may begin with "-", and
            // even "--" is a value here. Advancing i keeps it from being read again as an option
            // or operand.
            arguments.options[name] = words[++i];
        }
    }
    return arguments;
}

// Tells an option given with an empty value, or a flag, from one that was not given; option
// answers an empty string in all these cases.
bool has(const Arguments& arguments, const std::string& name) {
    return arguments.options.count(name) > 0;
}

// The message for the wrong number of operands, saying why when an option came after "--".
std::string operandCount(const Arguments& arguments, const std::string& command,
                         const std::string& operands) {
    std::string message = command + " takes one " + operands;
    // For "bind doc -- -o copy" the operands are doc, -o and copy, three instead of one, and the
    // message can name -o as the word to move.
    if (!arguments.optionAfterEnd.empty())
        return message + "; every word after -- is one, so " + arguments.optionAfterEnd +
               " goes before --";
    return message + " (try tunezelo help " + command + ")";
}

// The words of a command without options of its own: a first "--" ends options as in every
// command, so a COPY whose name begins with "-" can be named.
std::vector<std::string> withoutEndOfOptions(std::vector<std::string> words) {
    // Only the first "--" is removed; a later one stays as an ordinary word. The parameter is a
    // copy, so the caller's words are untouched.
    auto end = std::find(words.begin(), words.end(), std::string("--"));
    if (end != words.end()) words.erase(end);
    return words;
}

std::string option(const Arguments& arguments, const std::string& name) {
    auto found = arguments.options.find(name);
    return found == arguments.options.end() ? std::string() : found->second;
}

// ---- Values -----------------------------------------------------------------------------------

std::string fileNameOf(const std::string& path) {
    // "docs/a.txt" gives "a.txt", and a path without a slash is returned whole.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A value typed by the user as CP437, telling what CP437 cannot show.
Bytes fieldValue(const std::string& value, const std::string& what) {
    // With Auto, toCp437 falls back to Windows-1252 for invalid UTF-8 instead of setting an error,
    // so there is no error to test here.
    Cp437Text converted = toCp437(value, Encoding::Auto);
    for (const std::string& message : conversionNotes(converted.report, what)) note(message);
    // A single value has no useful line numbers, hence false.
    for (const std::string& message : conversionWarnings(converted.report, what, false))
        warn(message);
    return converted.text;
}

// Option words as the option slot stores them, each checked as the copy will read it: a word
// the copy takes for a file name or its help would keep it from showing its document.
Bytes optionWords(const std::string& value, const std::string& what) {
    Bytes words = optionSlotWords(fieldValue(value, what));
    Bytes refused = refusedOptionSlotWord(words);
    if (!refused.empty())
        fail(what + ": a copy takes no \"" + cp437ToUtf8(refused) +
             "\" among its default options (a start line such as /25, /Pport, /-I, /MONO, "
             "/-MONO, /COLOR, /-COLOR, /DOS, /-DOS, . or ***)");
    return words;
}

Bytes defaultName(const std::string& copy) {
    std::string name = fileNameOf(copy);
    size_t dot = name.rfind('.');
    // Only the last extension goes, so "notes.v2.txt" becomes "notes.v2". A dot in first place is
    // kept, or ".profile" would leave an empty name.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    // The cut comes after the conversion because the limit counts CP437 bytes. Cutting the typed
    // bytes first could split a UTF-8 sequence, and a look-alike may take several bytes.
    return UPPERTXT(fieldValue(name, "the copy's file name")).substr(0, NameLength);
}

// A regular file's modification time; for a pipe or standard input, the time of the bind.
Bytes defaultDate(const InputFile& document) {
    time_t when = document.regular ? document.modified : std::time(nullptr);
    struct tm local;
    char text[32];
    // The format yields 8 + 1 + 5 = 14 characters, the most that the help allows for a date.
    // localtime_r answers null for a time whose year it cannot represent.
    if (::localtime_r(&when, &local) == nullptr ||
        std::strftime(text, sizeof text, "%m/%d/%y %H:%M", &local) == 0)
        fail("cannot format the modification time of " + document.name);
    return text;
}

// ---- bind ---------------------------------------------------------------------------------------

Bytes indexBlock(const BoundText& bound) {
    // bindText puts -1 ahead of the real line ends, so there is one entry more than there are
    // lines. For "ab" and "cd" the entries are -1, 3 and 7: two lines, and 4 * 3 = 12 bytes of
    // entries.
    int32_t lines = static_cast<int32_t>(bound.lineEnds.size()) - 1;
    Bytes block;
    appendLe32(block, IndexBlockFixed + 4 * (lines + 1));
    // The count is stored in 16 bits, so it relies on documentText having refused a document with
    // more than MaxLines lines.
    appendLe16(block, lines);
    appendLe32(block, static_cast<int32_t>(bound.widest));
    for (int64_t end : bound.lineEnds) appendLe32(block, static_cast<int32_t>(end));
    return block;
}

Bytes logoBlockFor(const Arguments& arguments) {
    // Without a logo an empty block is still written, because the index block comes after a logo
    // block in every copy bind makes.
    if (!has(arguments, "--logo")) return emptyLogoBlock();
    std::string path = option(arguments, "--logo");
    Bytes block = readWholeFile(path, "logo file");
    if (!isLogoBlock(block)) fail(path + " is not a logo block");
    return block;
}

Encoding encodingFor(const Arguments& arguments) {
    Encoding encoding = Encoding::Auto;
    // Without --encoding the test stops at has and Auto stands. "--encoding=" is refused, since no
    // known name is empty.
    if (has(arguments, "--encoding") && !parseEncoding(option(arguments, "--encoding"), encoding))
        fail("unknown encoding " + option(arguments, "--encoding") +
             " (auto, utf-8, windows-1252, latin1 or cp437)");
    return encoding;
}

// The document's text as a copy holds it, its notes and warnings kept for the end of the run.
void checkDocumentText(const InputFile& document, const Conversion& converted) {
    if (!converted.error.empty()) fail(document.name + " " + converted.error);
    if (converted.overLines)
        fail(document.name + " has more than 16000 lines; a copy holds at most 16000");
    if (converted.overBytes) fail(document.name + " is too large to bind");
    for (const std::string& message : conversionNotes(converted.report, document.name))
        note(message);
    for (const std::string& message : conversionWarnings(converted.report, document.name, true))
        warn(message);
    std::string wide = wideLinesWarning(converted.bound, document.name);
    if (!wide.empty()) warn(wide);
}

// The title a copy gets without --title: the document's file name.
Bytes defaultTitle(const InputFile& document) {
    return fieldValue(fileNameOf(document.name), "the document's file name").substr(0, TitleLength);
}

void rewriteSlots(ProgramFile& program, const Arguments& arguments, const InputFile& document,
                  const std::string& copy, const Bytes& options) {
    Bytes name = has(arguments, "--name") ? fieldValue(option(arguments, "--name"), "--name")
                                          : defaultName(copy);
    Bytes title = has(arguments, "--title") ? fieldValue(option(arguments, "--title"), "--title")
                                            : defaultTitle(document);
    Bytes date = has(arguments, "--date") ? fieldValue(option(arguments, "--date"), "--date")
                                          : defaultDate(document);
    setSlotField(program, NameSlot, name, "--name");
    setSlotField(program, TitleSlot, title, "--title");
    setSlotField(program, DateSlot, date, "--date");
    if (has(arguments, "--options")) setSlotField(program, OptionSlot, options, "--options");
    checkSlotsUnique(program);
}

int bind(const std::vector<std::string>& words) {
    Arguments arguments = parseArguments(words, bindOptions, "bind");
    if (arguments.positional.size() != 1) fail(operandCount(arguments, "bind", "DOCUMENT"));
    if (!has(arguments, "-o") || option(arguments, "-o").empty()) fail("bind needs -o COPY");
    std::string copy = option(arguments, "-o");
    if (has(arguments, "--program") && option(arguments, "--program").empty())
        fail("--program needs a program");

    // What can be checked without the document is checked first: a pipe or FIFO is read only
    // once, and its writer should not have written for nothing.
    Encoding encoding = encodingFor(arguments);
    Bytes options =
        has(arguments, "--options") ? optionWords(option(arguments, "--options"), "--options") : "";
    Bytes logo = logoBlockFor(arguments);
    ProgramFile program =
        programForBind(option(arguments, "--program"), option(arguments, "--target"));
    copy = copyNameFor(program, copy);
    refuseSameFile(copy, program.path, "program being bound");
    refuseSameFile(copy, ownProgram(), "tunezelo program");
    Conversion converted;
    TextSpool spool = openTextSpool(copy);
    InputFile document = readDocument(arguments.positional[0], encoding,
                                      has(arguments, "--keep-tabs"), converted, spool);
    checkDocumentText(document, converted);
    const BoundText& bound = converted.bound;
    // Whatever the program already carries behind its image is left out.
    program.bytes.resize(static_cast<size_t>(program.imageEnd));
    rewriteSlots(program, arguments, document, copy, options);
    refuseSameFile(copy, document, "document");
    if (has(arguments, "--logo")) refuseSameFile(copy, option(arguments, "--logo"), "logo file");

    Bytes index = indexBlock(bound);
    int64_t total = static_cast<int64_t>(program.bytes.size() + logo.size() + index.size() +
                                         bound.text.size()) +
                    spool.bytes;
    if (total > INT32_MAX) fail(document.name + " is too large to bind");
    replaceFile(copy, {program.bytes, logo, index, bound.text}, ProgramMode, &spool);
    reportWarnings();
    return 0;
}

// ---- options, show, logo ----------------------------------------------------------------------

// The permission bits of the copy that `options` rewrites: a copy rewritten in place keeps who
// may read and run it.
unsigned permissionsOf(const std::string& path) {
    struct stat st;
    // The mask drops the file type and keeps the set-user-ID, set-group-ID and sticky bits along
    // with the usual nine.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : ProgramMode;
}

int options(const std::vector<std::string>& given) {
    // WORDS may begin with "-", which the copy reads as "/": only "--" means anything here.
    std::vector<std::string> words = withoutEndOfOptions(given);
    if (words.size() < 2) fail("options needs COPY and WORDS (try tunezelo help options)");
    const std::string& copy = words[0];
    std::string joined = words[1];
    for (size_t i = 2; i < words.size(); ++i) joined += " " + words[i];
    Bytes slotWords = optionWords(joined, "WORDS");
    ProgramFile program = readProgram(copy);
    setSlotField(program, OptionSlot, slotWords, "WORDS");
    checkSlotsUnique(program);
    replaceFile(copy, program.bytes, permissionsOf(copy));
    reportWarnings();
    return 0;
}

void showLine(const char* name, const std::string& value) {
    std::printf("%s: %s\n", name, value.c_str());
}

// The value is ignored when nothing is bound, so a missing document shows as "none" and not as a
// number.
std::string figure(const BoundFigures& figures, int32_t value) {
    return figures.bound ? std::to_string(value) : std::string("none");
}

int show(const std::vector<std::string>& given) {
    std::vector<std::string> words = withoutEndOfOptions(given);
    if (words.size() != 1) fail("show takes one COPY (try tunezelo help show)");
    ProgramFile program = readProgram(words[0]);
    BoundFigures figures = boundFigures(program);
    if (lostItsDocument(program, figures))
        fail(words[0] +
             " was bound, but its document is gone: the copy was stripped or otherwise rewritten, "
             "which drops what is appended to the program; bind the document again");
    showLine("name", cp437ToUtf8(slotProgramName(slotText(program, NameSlot))));
    showLine("title", cp437ToUtf8(slotTitle(slotText(program, TitleSlot))));
    showLine("date", cp437ToUtf8(slotTitle(slotText(program, DateSlot))));
    showLine("options", cp437ToUtf8(slotOptions(slotText(program, OptionSlot))));
    showLine("target", targetNameOf(program));
    showLine("lines", figure(figures, figures.lines));
    showLine("widest", figure(figures, figures.widest));
    showLine("text bytes", figure(figures, figures.textBytes));
    showLine("logo glyphs", figure(figures, figures.logoGlyphs));
    if (figures.bound) showLine("note", CopyCare);
    return finishOutput();
}

int logo(const std::vector<std::string>& words) {
    Arguments arguments = parseArguments(words, logoOptions, "logo");
    if (arguments.positional.size() != 1) fail(operandCount(arguments, "logo", "PICTURE"));
    if (!has(arguments, "-o") || option(arguments, "-o").empty()) fail("logo needs -o FILE.ADD");
    std::vector<int32_t> codes = {221, 222, 224};
    if (has(arguments, "--codes") && !parseCodes(option(arguments, "--codes"), codes))
        fail("--codes takes one to five character codes from 0 to 255, such as 221,222,224");
    const std::string& picture = arguments.positional[0];
    Bytes block = logoFromPicture(readWholeFile(picture, "picture"), codes, picture);
    refuseSameFile(option(arguments, "-o"), picture, "picture");
    refuseSameFile(option(arguments, "-o"), ownProgram(), "tunezelo program");
    replaceFile(option(arguments, "-o"), block, DataMode);
    return 0;
}

}  // namespace

}  // namespace zelo::tunezelo

int main(int argc, char** argv) {
    using namespace zelo::tunezelo;
    prepareSignals();
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) fail("no command given (try tunezelo --help)");
    std::string command = words[0];
    words.erase(words.begin());
    if (command == "--help" || command == "-h") return printHelp("");
    if (command == "--version") return printVersion();
    if (command == "help") {
        if (words.size() > 1) fail("help takes one COMMAND (try tunezelo --help)");
        return printHelp(words.empty() ? std::string() : words[0]);
    }
    if (!helpText(command).empty() && words.size() == 1 &&
        (words[0] == "--help" || words[0] == "-h"))
        return printHelp(command);
    if (command == "bind") return bind(words);
    if (command == "options") return options(words);
    if (command == "show") return show(words);
    if (command == "logo") return logo(words);
    if (command == "targets") return listTargets(withoutEndOfOptions(words));
    fail("unknown command \"" + command + "\" (try tunezelo --help)");
}
