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

}  // namespace zelo
