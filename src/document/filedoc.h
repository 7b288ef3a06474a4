// A text file that the plain program is given to show: read whole, converted as the binder
// converts a document, and held in memory with its line index. Nothing is written anywhere.
#pragma once

#include <string>

#include "platform/text.h"

namespace zelo {

// Makes the host file `path` (the name as the shell gave it) the document: the text held in
// DocumentSource, the line index built from it, the file's name as the title and its
// modification time as the date. "" when it is in place; otherwise the one-line reason it
// cannot be shown (missing, unreadable, not a regular file, too many lines, too large).
std::string openFileDocument(const std::string& path);

// Standard input (a pipe, or a file given with <) as the document, converted as a named file
// is, with "(standard input)" as the title. "" when it is in place, else the one-line reason.
std::string openInputDocument();

// True when the document had more than MaxLines lines: the first MaxLines are shown and the
// rest was not read.
extern bool documentCutShort;

}  // namespace zelo
