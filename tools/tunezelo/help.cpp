// What tunezelo says about itself: its version, the overview of its commands and each
// command's own help. The manual page is written from these texts, so they are kept complete.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tunezelo.h"

#ifndef ZELO_VERSION
#error "ZELO_VERSION names the version of the build; the build defines it"
#endif

namespace zelo::tunezelo {

// Holds the tool's help texts as fixed strings and prints them. helpText picks the text for a
// command, filling the installed images' directory into the one for bind, and printHelp writes it
// to standard output. printHelp, printVersion and show in main.cpp all end in finishOutput, which
// turns a failed write into an error. An empty answer from helpText means the command is unknown,
// and both printHelp and main rely on that. CopyCare stands outside the unnamed namespace because
// show prints it as the note on a bound copy.
const char* const CopyCare =
    "a bound copy must not be stripped or otherwise rewritten (strip, objcopy and the like): "
    "that drops the document appended to it";

namespace {

// helpText returns this for an empty command, which is how main asks for it on --help, -h and a
// bare "help".
const char* const Overview =
    "usage: tunezelo COMMAND [ARGUMENTS]\n"
    "\n"
    "Binds a plain-text document into a copy of the ZELO viewer, so that the copy\n"
    "is a document that shows itself, and sets up such copies.\n"
    "\n"
    "Commands:\n"
    "  bind DOCUMENT -o COPY [OPTIONS]\n"
    "                  write COPY, the zelo program with DOCUMENT bound into it\n"
    "  options COPY WORDS...\n"
    "                  rewrite the default options of COPY in place\n"
    "  show COPY       print COPY's name, title, date and options and the figures\n"
    "                  of its document\n"
    "  logo PICTURE -o FILE.ADD [--codes LIST]\n"
    "                  draw a logo block from a picture, for bind --logo\n"
    "  targets         list the targets a copy can be bound for, the program\n"
    "                  image found for each and where\n"
    "  help [COMMAND]  this text, or the help of COMMAND (also COMMAND --help)\n"
    "\n"
    "Options:\n"
    "  -h, --help      this text\n"
    "  --version       print tunezelo's version\n"
    "\n"
    "A bound copy must not be stripped or otherwise rewritten (strip, objcopy and\n"
    "the like): that drops the document appended to it. Bind the document again\n"
    "instead.\n"
    "\n"
    "Exit status: 0 on success; 1 on any error, which is one line on standard\n"
    "error, and then nothing has been written. Notes and warnings go to standard\n"
    "error.\n";

// Unlike the other texts here, this one is a printf format: its single %s, near the end, takes the
// directory from installedImages(). A literal percent sign added to it must be written %%, and a
// second conversion would need its own argument in helpText. The limits of 8 and 30 characters
// repeat NameLength and TitleLength in main.cpp, and the encoding words repeat encodingNames in
// convert.cpp, so a change there belongs here too.
const char* const BindHelp =
    "usage: tunezelo bind DOCUMENT -o COPY [--name NAME] [--title TITLE]\n"
    "           [--date DATE] [--options WORDS] [--logo FILE.ADD]\n"
    "           [--target TARGET] [--program ZELO]\n"
    "           [--encoding auto|utf-8|windows-1252|latin1|cp437] [--keep-tabs]\n"
    "\n"
    "Writes COPY: the zelo program with its name, title, date and options\n"
    "rewritten and DOCUMENT appended; running COPY shows the document. DOCUMENT\n"
    "is a file, a pipe or FIFO, or - for standard input. COPY is made executable;\n"
    "it is written in full beside its place and then renamed, so a bind that\n"
    "fails leaves COPY as it was.\n"
    "\n"
    "  -o COPY          the copy to write\n"
    "  --name NAME      the copy's name, up to 8 characters (default: COPY's file\n"
    "                   name without its extension, upper-cased, cut to 8)\n"
    "  --title TITLE    the title on the status line, up to 30 characters\n"
    "                   (default: DOCUMENT's file name)\n"
    "  --date DATE      the date on the status line, up to 14 characters\n"
    "                   (default: DOCUMENT's modification time as MM/DD/YY HH:MM;\n"
    "                   for standard input or a pipe, the time of the bind)\n"
    "  --options WORDS  the copy's default options, up to 25 characters\n"
    "                   (default: the program's own)\n"
    "  --logo FILE.ADD  the logo block to show, made by tunezelo logo\n"
    "                   (default: none)\n"
    "  --target TARGET  the machines the copy opens on: linux-x86_64 (64-bit\n"
    "                   PCs), linux-aarch64 (64-bit ARM: servers, laptops,\n"
    "                   Raspberry Pi OS 64-bit) or linux-armhf (32-bit ARM:\n"
    "                   Raspberry Pi OS 32-bit); the default is the machine\n"
    "                   tunezelo runs on. tunezelo targets lists the program\n"
    "                   image found for each\n"
    "  --program ZELO   the program image to bind instead of the target's (any\n"
    "                   ZELO program; one that is not static is bound with a\n"
    "                   warning); any document already bound into it is left\n"
    "                   out\n"
    "  --encoding ENC   what DOCUMENT's bytes are: auto (the default: UTF-8 when\n"
    "                   they are valid UTF-8, otherwise Windows-1252, with a\n"
    "                   note), utf-8 (or utf8), windows-1252 (or cp1252), latin1\n"
    "                   (or iso-8859-1), or cp437 (the viewer's own character\n"
    "                   set, taken as it is)\n"
    "  --keep-tabs      keep tab characters instead of expanding them to every\n"
    "                   8th column\n"
    "\n"
    "The text is converted to the viewer's character set, CP437. A character\n"
    "CP437 lacks becomes a look-alike where there is one: dashes become -, curly\n"
    "quotes straight ones, the ellipsis ..., (c) (R) (TM) and EUR are spelled\n"
    "out, bullets and arrows take the nearest glyph, accented letters their base\n"
    "letter, every kind of space a blank, and zero-width characters are dropped.\n"
    "Any other character becomes ?, and a warning names each such character with\n"
    "its code point, its count and the first lines it is on.\n"
    "\n"
    "Backspace overstrike (bold and underlined text, as in a formatted manual\n"
    "page) is bound as the plain text, and terminal escape sequences (colours)\n"
    "are dropped, each with a note. Every line ends CR LF; a line wider than the\n"
    "viewer can reach (32766 columns) is warned of. A copy holds at most 16000\n"
    "lines.\n"
    "\n"
    "A copy opens on any Linux machine of its target, whatever its distribution\n"
    "and its libraries: the program image is static and needs no library, no\n"
    "terminal database and no /proc. To give a document to people on several\n"
    "kinds of machine, bind one copy for each target; the installed images are\n"
    "under %s.\n";

// The options command joins WORDS with one blank each and gives no meaning to a leading "-" except
// in the first "--", which it removes. Its help therefore appears only when --help or -h is the
// sole word after the command.
const char* const OptionsHelp =
    "usage: tunezelo options COPY WORDS...\n"
    "\n"
    "Rewrites the default options of COPY (a bound copy or the zelo program) in\n"
    "place: the WORDS joined by blanks, up to 25 characters. The rest of COPY,\n"
    "its document included, stays as it is, and so do its permissions.\n";

// The names are listed in the order in which show prints its lines. The last four read "none" when
// figure() finds that the program is not bound.
const char* const ShowHelp =
    "usage: tunezelo show COPY\n"
    "\n"
    "Prints what COPY carries, one \"name: value\" line each: name, title, date,\n"
    "options, target, lines, widest, text bytes and logo glyphs (the last four\n"
    "\"none\" for the zelo program itself, which carries no document). The target\n"
    "is read from the program's header: linux-x86_64, linux-aarch64, linux-armhf,\n"
    "or unknown. A copy's layout is checked as the copy checks it when it starts;\n"
    "a damaged one is an error.\n"
    "\n"
    "A bound copy must not be stripped or otherwise rewritten (strip, objcopy and\n"
    "the like): that drops the document appended to it. show says so on a bound\n"
    "copy, and on a copy whose document such a tool has dropped it fails with a\n"
    "message that says so.\n";

// These numbers repeat the code: 16 lines and 8 columns are PictureRows and GlyphColumns in
// logo.cpp, and the default codes are set in logo() in main.cpp. With those three codes a picture
// line may be up to 24 columns wide, and a wider one is an error.
const char* const LogoHelp =
    "usage: tunezelo logo PICTURE -o FILE.ADD [--codes LIST]\n"
    "\n"
    "Draws a logo block for bind --logo from PICTURE, a text of 16 lines: each\n"
    "line is up to 8 columns for each code, \"#\" a lit pixel and anything else a\n"
    "dark one. Each code's glyph is drawn from its 8 columns, and the logo shows\n"
    "the codes between blanks.\n"
    "\n"
    "  -o FILE.ADD      the logo block to write\n"
    "  --codes LIST     one to five character codes from 0 to 255, separated by\n"
    "                   commas (default: 221,222,224)\n";

const char* const TargetsHelp =
    "usage: tunezelo targets\n"
    "\n"
    "Lists each target a copy can be bound for (bind --target), the program image\n"
    "found for it and where: a tunezelo in a build tree takes the images of that\n"
    "tree's builds, an installed tunezelo the installed images. The default target\n"
    "is the machine tunezelo runs on. Each line under a target says which machines\n"
    "its copies open on.\n";

}  // namespace

// Besides supplying the text, this tells main whether a word is a command that has help: "show
// --help" prints ShowHelp, while an unknown word gets "" and falls through to main's error. A new
// command needs a branch here, or its --help is passed to the command as an ordinary argument.
// main calls this before it looks at the remaining words, so an ordinary bind also builds its help
// text once.
std::string helpText(const std::string& command) {
    if (command.empty()) return Overview;
    if (command == "bind") {
        std::string program = installedImages();
        // Room for the whole format, the directory and the closing NUL. The two characters of %s
        // are replaced, not kept, so two bytes are left over: a 20-character directory gets strlen
        // + 21 bytes and needs strlen + 19.
        std::vector<char> text(std::strlen(BindHelp) + program.size() + 1);
        std::snprintf(text.data(), text.size(), BindHelp, program.c_str());
        // The returned std::string copies the characters up to the NUL before the vector is
        // destroyed, so the spare bytes are not part of it.
        return text.data();
    }
    if (command == "options") return OptionsHelp;
    if (command == "show") return ShowHelp;
    if (command == "logo") return LogoHelp;
    if (command == "targets") return TargetsHelp;
    return "";
}

// Output to stdout is buffered, so a full disk or a closed descriptor may show only when the
// buffer is flushed. Callers print without checking each call and return this function's result as
// their exit status, so it has to come after their last output.
int finishOutput() {
    // Both tests are needed: fflush reports a failure to write what is still buffered, and ferror
    // one from an earlier write, after which a flush can succeed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail(std::string("cannot write to standard output: ") + std::strerror(errno));
    return 0;
}

// An empty command is valid and prints the overview; only a word helpText does not know ends in
// the error, before anything is printed. The message spells out the command names, so it must be
// kept in step with helpText's branches.
int printHelp(const std::string& command) {
    std::string text = helpText(command);
    if (text.empty())
        fail("no help for \"" + command +
             "\": the commands are bind, options, show, logo and targets");
    // fputs adds no line end, as each text carries its own, and it prints percent signs as they
    // are.
    std::fputs(text.c_str(), stdout);
    return finishOutput();
}

// ZELO_VERSION must expand to a string, since it is passed for %s; the #error above stops a build
// that leaves it undefined.
int printVersion() {
    std::printf("tunezelo %s\n", ZELO_VERSION);
    return finishOutput();
}

}  // namespace zelo::tunezelo
