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

const char* const CopyCare =
    "a bound copy must not be stripped or otherwise rewritten (strip, objcopy and the like): "
    "that drops the document appended to it";

namespace {

const char* const Overview =
    "usage: tunezelo COMMAND [ARGUMENTS]\n"
    "\n"
    "Binds a plain-text document into a copy of the ZELO viewer, so that the copy is a document\n"
    "that shows itself, and sets up such copies.\n"
    "\n"
    "Commands:\n"
    "  bind DOCUMENT -o COPY [OPTIONS]  write COPY, the zelo program with DOCUMENT bound into it\n"
    "  options COPY WORDS...            rewrite the default options of COPY in place\n"
    "  show COPY                        print COPY's name, title, date and options and the\n"
    "                                   figures of its document\n"
    "  logo PICTURE -o FILE.ADD [--codes LIST]\n"
    "                                   draw a logo block from a picture for bind --logo\n"
    "  help [COMMAND]                   this text, or the help of COMMAND\n"
    "\n"
    "Options:\n"
    "  -h, --help                       this text (COMMAND --help: the help of COMMAND)\n"
    "  --version                        print tunezelo's version\n"
    "\n"
    "A bound copy must not be stripped or otherwise rewritten (strip, objcopy and the like):\n"
    "that drops the document appended to it. Bind the document again instead.\n"
    "\n"
    "Exit status: 0 on success; 1 on any error, which is one line on standard error, and then\n"
    "nothing has been written. Notes and warnings go to standard error.\n";

const char* const BindHelp =
    "usage: tunezelo bind DOCUMENT -o COPY [--name NAME] [--title TITLE] [--date DATE]\n"
    "                     [--options WORDS] [--logo FILE.ADD] [--program ZELO]\n"
    "                     [--encoding auto|utf-8|windows-1252|latin1|cp437] [--keep-tabs]\n"
    "\n"
    "Writes COPY: the zelo program with its name, title, date and options rewritten and\n"
    "DOCUMENT appended; running COPY shows the document. DOCUMENT is a file, a pipe or FIFO,\n"
    "or - for standard input. COPY is made executable; it is written in full beside its\n"
    "place and then renamed, so a bind that fails leaves COPY as it was.\n"
    "\n"
    "  -o COPY            the copy to write\n"
    "  --name NAME        the copy's name, up to 8 characters (default: COPY's file name\n"
    "                     without its extension, upper-cased, cut to 8)\n"
    "  --title TITLE      the title on the status line, up to 30 characters (default:\n"
    "                     DOCUMENT's file name)\n"
    "  --date DATE        the date on the status line, up to 14 characters (default:\n"
    "                     DOCUMENT's modification time as MM/DD/YY HH:MM; for standard\n"
    "                     input or a pipe, the time of the bind)\n"
    "  --options WORDS    the copy's default options, up to 25 characters (default: the\n"
    "                     program's own)\n"
    "  --logo FILE.ADD    the logo block to show, made by tunezelo logo (default: none)\n"
    "  --program ZELO     the program to bind (default: the zelo beside tunezelo, else\n"
    "                     %s); any document already bound into it is left out\n"
    "  --encoding ENC     what DOCUMENT's bytes are: auto (the default: UTF-8 when they are\n"
    "                     valid UTF-8, otherwise Windows-1252, with a note), utf-8 (or\n"
    "                     utf8), windows-1252 (or cp1252), latin1 (or iso-8859-1), or cp437\n"
    "                     (the viewer's own character set, taken as it is)\n"
    "  --keep-tabs        keep tab characters instead of expanding them to every 8th column\n"
    "\n"
    "The text is converted to the viewer's character set, CP437. A character CP437 lacks\n"
    "becomes a look-alike where there is one: dashes become -, curly quotes straight ones,\n"
    "the ellipsis ..., (c) (R) (TM) and EUR are spelled out, bullets and arrows take the\n"
    "nearest glyph, accented letters their base letter, every kind of space a blank, and\n"
    "zero-width characters are dropped. Any other character becomes ?, and a warning names\n"
    "each such character with its code point, its count and the first lines it is on.\n"
    "Backspace overstrike (bold and underlined text, as in a formatted manual page) is bound\n"
    "as the plain text and terminal escape sequences (colours) are dropped, each with a note.\n"
    "Every line ends CR LF; a line wider than the viewer shows (32766 columns) is warned of.\n"
    "A copy holds at most 16000 lines.\n";

const char* const OptionsHelp =
    "usage: tunezelo options COPY WORDS...\n"
    "\n"
    "Rewrites the default options of COPY (a bound copy or the zelo program) in place: the\n"
    "WORDS joined by blanks, up to 25 characters. The rest of COPY, its document included,\n"
    "stays as it is, and so do its permissions.\n";

const char* const ShowHelp =
    "usage: tunezelo show COPY\n"
    "\n"
    "Prints what COPY carries, one \"name: value\" line each: name, title, date, options,\n"
    "lines, widest, text bytes and logo glyphs (the last four \"none\" for the zelo program\n"
    "itself, which carries no document). A copy's layout is checked as the copy checks it\n"
    "when it starts; a damaged one is an error.\n"
    "\n"
    "A bound copy must not be stripped or otherwise rewritten (strip, objcopy and the like):\n"
    "that drops the document appended to it. show says so on a bound copy, and on a copy\n"
    "whose document such a tool has dropped it fails with a message that says so.\n";

const char* const LogoHelp =
    "usage: tunezelo logo PICTURE -o FILE.ADD [--codes LIST]\n"
    "\n"
    "Draws a logo block for bind --logo from PICTURE, a text of 16 lines: each line is up to\n"
    "8 columns for each code, \"#\" a lit pixel and anything else a dark one. Each code's\n"
    "glyph is redrawn with its 8 columns, and the logo shows the codes between blanks.\n"
    "\n"
    "  -o FILE.ADD        the logo block to write\n"
    "  --codes LIST       one to five character codes from 0 to 255, separated by commas\n"
    "                     (default: 221,222,224)\n";

}  // namespace

std::string helpText(const std::string& command) {
    if (command.empty()) return Overview;
    if (command == "bind") {
        std::string program = installedProgram();
        std::vector<char> text(std::strlen(BindHelp) + program.size() + 1);
        std::snprintf(text.data(), text.size(), BindHelp, program.c_str());
        return text.data();
    }
    if (command == "options") return OptionsHelp;
    if (command == "show") return ShowHelp;
    if (command == "logo") return LogoHelp;
    return "";
}

int finishOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail(std::string("cannot write to standard output: ") + std::strerror(errno));
    return 0;
}

int printHelp(const std::string& command) {
    std::string text = helpText(command);
    if (text.empty()) fail("no help for \"" + command + "\": the commands are bind, options, show and logo");
    std::fputs(text.c_str(), stdout);
    return finishOutput();
}

int printVersion() {
    std::printf("tunezelo %s\n", ZELO_VERSION);
    return finishOutput();
}

}  // namespace zelo::tunezelo
