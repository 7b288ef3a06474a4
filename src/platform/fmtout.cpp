// Template output (FMTOUT): text fields "\  \" and number fields "#####" filled with the
// values of one statement, the literals around them written as the values come, the template
// taken again from its start when the values outnumber its fields.
#include "platform/text.h"

#include "platform/console.h"
#include "platform/fatal.h"
#include "platform/screen.h"

namespace zelo {

namespace {

struct TemplateField {
    size_t start;  // index of the field's first character
    size_t width;
    bool isText;  // "\  \" takes a text, a run of "#" a number
};

// The text field that starts at `at`: a backslash, blanks and a closing backslash. Width 0
// when the backslash there is a literal one.
size_t textFieldWidth(const Text& templ, size_t at) {
    size_t close = templ.find_first_not_of(' ', at + 1);
    if (close == Text::npos || templ[close] != '\\') return 0;
    return close - at + 1;
}

size_t numberFieldWidth(const Text& templ, size_t at) {
    size_t end = templ.find_first_not_of('#', at);
    return (end == Text::npos ? templ.size() : end) - at;
}

// Every character but "\" and "#" is a literal: the program's templates hold only letters,
// blanks, ":" and "=" besides their fields.
std::vector<TemplateField> templateFields(const Text& templ) {
    std::vector<TemplateField> fields;
    size_t at = 0;
    while (at < templ.size()) {
        size_t width = 0;
        bool isText = templ[at] == '\\';
        if (isText)
            width = textFieldWidth(templ, at);
        else if (templ[at] == '#')
            width = numberFieldWidth(templ, at);
        if (width > 0) fields.push_back({at, width, isText});
        at += width > 0 ? width : 1;
    }
    return fields;
}

Text textInField(const Text& value, size_t width) {
    Text shown = value.substr(0, width);
    shown.resize(width, ' ');
    return shown;
}

// Right-aligned; a number wider than its field is written whole behind "%".
Text numberInField(int32_t value, size_t width) {
    Text digits = std::to_string(value);
    if (digits.size() > width) return "%" + digits;
    return Text(width - digits.size(), ' ') + digits;
}

struct Filled {
    Text output;                    // what was written up to the end or to the failure
    const char* failure = nullptr;  // the fatal message, or none
};

Filled fillTemplate(const Text& templ, const std::vector<FmtValue>& values) {
    std::vector<TemplateField> fields = templateFields(templ);
    if (fields.empty()) return {Text(), "Illegal function call"};
    Filled filled;
    size_t k = 0;
    for (const FmtValue& value : values) {
        const TemplateField& field = fields[k];
        if (k == 0) filled.output += templ.substr(0, field.start);
        if (field.isText != std::holds_alternative<Text>(value)) {
            filled.failure = "Type mismatch";
            return filled;
        }
        filled.output += field.isText ? textInField(std::get<Text>(value), field.width)
                                      : numberInField(std::get<int32_t>(value), field.width);
        size_t literalsFrom = field.start + field.width;
        size_t literalsTo = k + 1 < fields.size() ? fields[k + 1].start : templ.size();
        filled.output += templ.substr(literalsFrom, literalsTo - literalsFrom);
        k = (k + 1) % fields.size();
    }
    return filled;
}

}  // namespace

Text formatTemplate(const Text& templ, const std::vector<FmtValue>& values) {
    Filled filled = fillTemplate(templ, values);
    if (filled.failure) FATALERR(filled.failure);
    return filled.output;
}

void FMTOUT(const Text& templ, const std::vector<FmtValue>& values, bool lineEnd) {
    Filled filled = fillTemplate(templ, values);
    if (filled.failure) {
        // The values before the bad one are already on the screen when the report follows.
        PUTTEXT(filled.output);
        FATALERR(filled.failure);
    }
    if (lineEnd)
        PUTLINE(filled.output);
    else
        PUTTEXT(filled.output);
}

}  // namespace zelo
