// LogoBlocks and the little-endian numbers of the blocks behind the image: the empty block a
// copy without a logo carries, the check of a logo file, and the block drawn from a picture
// of 16 text lines in which "#" is a lit pixel.
#include <cstdlib>

#include "format/layout.h"
#include "tunezelo.h"

namespace zelo::tunezelo {

namespace {

constexpr size_t PictureRows = 16;
constexpr size_t GlyphColumns = 8;

// The picture's lines, each without its LF or CR LF; a line end after the last line starts
// no further line.
std::vector<Bytes> pictureLines(const Bytes& picture) {
    std::vector<Bytes> lines;
    size_t start = 0;
    while (start < picture.size()) {
        size_t end = picture.find('\n', start);
        if (end == Bytes::npos) end = picture.size();
        Bytes line = picture.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The line as columns: one per character, so a picture drawn with UTF-8 dots lines up.
std::vector<bool> litColumns(const Bytes& line) {
    std::vector<bool> lit;
    for (unsigned char c : line)
        if ((c & 0xC0) != 0x80) lit.push_back(c == '#');
    return lit;
}

}  // namespace

void appendLe16(Bytes& out, int32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void appendLe32(Bytes& out, int32_t value) {
    appendLe16(out, value & 0xFFFF);
    appendLe16(out, static_cast<int32_t>(static_cast<uint32_t>(value) >> 16));
}

Bytes emptyLogoBlock() {
    Bytes block;
    appendLe32(block, LogoBlockFixed);
    block += '\0';
    block += '\0';
    return block;
}

bool isLogoBlock(const Bytes& bytes) {
    return bytes.size() >= static_cast<size_t>(LogoBlockFixed) && isLogoHead(bytes) &&
           bytes.size() == static_cast<size_t>(le32At(bytes, 0));
}

bool parseCodes(const std::string& list, std::vector<int32_t>& codes) {
    codes.clear();
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string word =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (word.empty() || word.size() > 3 ||
            word.find_first_not_of("0123456789") != std::string::npos)
            return false;
        int32_t code = std::atoi(word.c_str());
        if (code > 255) return false;
        codes.push_back(code);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return codes.size() <= static_cast<size_t>(MaxLogoGlyphs);
}

Bytes logoFromPicture(const Bytes& picture, const std::vector<int32_t>& codes,
                      const std::string& what) {
    std::vector<Bytes> lines = pictureLines(picture);
    if (lines.size() != PictureRows)
        fail(what + " has " + std::to_string(lines.size()) + " lines; a logo picture has 16");
    size_t width = GlyphColumns * codes.size();
    Bytes bitmaps(PictureRows * codes.size(), '\0');  // glyph by glyph, 16 rows each
    for (size_t row = 0; row < PictureRows; ++row) {
        std::vector<bool> lit = litColumns(lines[row]);
        if (lit.size() > width)
            fail(what + " line " + std::to_string(row + 1) + " is " + std::to_string(lit.size()) +
                 " columns wide; " + std::to_string(codes.size()) + " codes draw at most " +
                 std::to_string(width));
        for (size_t column = 0; column < lit.size(); ++column) {
            if (!lit[column]) continue;
            size_t glyph = column / GlyphColumns;
            char& bits = bitmaps[glyph * PictureRows + row];
            bits = static_cast<char>(bits | (0x80 >> (column % GlyphColumns)));
        }
    }
    int32_t glyphs = static_cast<int32_t>(codes.size());
    Bytes text = " ";
    for (int32_t code : codes) text += static_cast<char>(code);
    text += ' ';
    Bytes block;
    appendLe32(block,
               LogoBlockFixed + GlyphRecordSize * glyphs + static_cast<int32_t>(text.size()));
    block += static_cast<char>(text.size());
    block += static_cast<char>(glyphs);
    for (int32_t g = 0; g < glyphs; ++g) {
        block += static_cast<char>(codes[static_cast<size_t>(g)]);
        block += bitmaps.substr(static_cast<size_t>(g) * PictureRows, PictureRows);
    }
    return block + text;
}

}  // namespace zelo::tunezelo
