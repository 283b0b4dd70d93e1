#pragma once
// Reads the hand-drawn glyph source: a "U+XXXX" line, then 8 rows of '#'/'.'.

#include <array>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessel::zxfont {

struct TGlyph {
  uint32_t CodePoint = 0;
  std::array<uint8_t, 8> Rows{};  // top row first; bit 7 is the leftmost pixel
};

class EGlyphSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Glyphs in file order. A malformed line, a short glyph or a code point given
// twice throws EGlyphSourceError naming the line.
std::vector<TGlyph> ReadGlyphSource(std::istream& in);

}  // namespace tessel::zxfont
