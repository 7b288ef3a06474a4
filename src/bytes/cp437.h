// The display's code page: the Unicode character of each of the 256 CP437 glyphs, and the
// conversions between CP437 bytes and UTF-8 that the terminal, the key decoder and the plain
// line output use. Every code is a glyph here, controls included; code 0 shows as a blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelo {

// The glyph of every code as a Unicode code point. No entry is a control character, so text
// converted through this table can never reach a terminal as a control sequence.
extern const char32_t cp437Unicode[256];

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t codePoint);

// CP437 bytes as UTF-8 text, every byte by its glyph (code 0 as a blank).
std::string cp437ToUtf8(const std::string& bytes);
void appendCp437AsUtf8(std::string& out, const char* bytes, size_t length);

// UTF-8 taken apart: the length of the sequence a lead byte starts (0 for a byte that starts
// none), and the code point of a whole sequence of that length (0 when it is overlong, a
// surrogate or beyond Unicode).
size_t utf8Length(uint8_t lead);
char32_t utf8Decode(const char* sequence, size_t length);

// A name or word from outside, made safe to quote in a message on a terminal: every control
// byte (C0, DEL, the C1 characters) and every byte that is no part of valid UTF-8 is written
// as \xHH, every other character stays as it is.
std::string visibleName(const std::string& name);

// A host name and its DOS form: ASCII stands for itself in both, an upper-half byte for its
// glyph. utf8FromUpperHalf takes a name the user typed to the host; cp437FromUtf8 brings a
// host name back, true when it is valid UTF-8 and every character has a code here.
std::string utf8FromUpperHalf(const std::string& bytes);
bool cp437FromUtf8(const std::string& utf8, std::string& bytes);

// The code 128 to 255 whose glyph is the code point, or -1 when the upper half has none.
// Typed characters come back to the display's code page through this; the lower half is
// left out because its glyphs share their codes with the control keys.
int16_t cp437FromUnicode(char32_t codePoint);

}  // namespace zelo
