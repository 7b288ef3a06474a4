// Text, number and template operations: byte strings with 1-based positions, number <-> text
// conversion and the formatted output of templates (FMTOUT) through the screen's cursor. Every
// bad argument ends the program; the operations that cannot fail live in bytes/bytes.h.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "bytes/bytes.h"

namespace zelo {

// Concatenation with the length limit: a result above MaxTextLength is fatal.
Text CONCAT(const Text& a, const Text& b);

Text SUBTEXT(const Text& text, int32_t start, int32_t count = MaxTextLength);
Text TAKELEFT(const Text& text, int32_t n);
Text TAKERGHT(const Text& text, int32_t n);
int16_t TEXTPOS(int32_t start, const Text& text, const Text& sought);
int16_t TEXTPOS(const Text& text, const Text& sought);
// The 1-based position of the last occurrence of pattern in text, 0 when there is none.
void RINSTR(const Text& text, const Text& pattern, int32_t& position);
int16_t SAMETEXT(const Text& a, const Text& b);  // -1 / 0
void PUTMID(Text& text, int32_t start, int32_t count, const Text& source);
void STRDEL(Text& text, int32_t position);
void STRINS(Text& text, int32_t position);
void STRREV(Text& text);
Text BLANKS(int32_t n);
Text REPEATCH(int32_t n, int32_t code);
Text REPEATCH(int32_t n, const Text& character);
Text CHARTEXT(int32_t code);
int16_t CHARCODE(const Text& text);

Text NUMTEXT(int32_t n);
double TEXTNUM(const Text& text);
// The conversion every caller of TEXTNUM uses: nearest integer, halves to the even neighbour.
double roundHalfEven(double value);
int16_t BYTES2I(const Text& text);
int32_t BYTES4I(const Text& text);

// A value of a template statement: a text or an integer/long.
using FmtValue = std::variant<Text, int32_t>;
void FMTOUT(const Text& templ, const std::vector<FmtValue>& values, bool lineEnd);
// What FMTOUT writes, as one text: the values in the template's fields with its literals.
Text formatTemplate(const Text& templ, const std::vector<FmtValue>& values);

// The document's read window takes what FREESPC reports less the reserve it leaves to the
// rest of the program, kept between the smallest and the largest window.
constexpr int32_t ReadWindowReserve = 12000;
constexpr int32_t ReadWindowMin = 6000;
constexpr int32_t ReadWindowMax = 25000;
int32_t FREESPC();

}  // namespace zelo
