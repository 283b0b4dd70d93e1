#pragma once
// Turns 8 x 8 bitmap glyphs into a TrueType font: each lit run of a row becomes a
// square-cornered contour, one pixel = 128 font units, 1024 units to the em.

#include <cstdint>
#include <string>
#include <vector>

#include "glyph_source.h"

namespace tessel::zxfont {

struct TFontNames {
  std::string Family;   // also the full and the PostScript name
  std::string Version;  // "Version 1.000"
  std::string Copyright;
};

constexpr int UnitsPerPixel = 128;
constexpr int UnitsPerEm = 8 * UnitsPerPixel;

// A complete font file (sfnt 00 01 00 00) with the tables a TrueType font needs:
// OS/2, cmap (format 4), glyf, head, hhea, hmtx, loca, maxp, name, post.
// Glyph 0 is a drawn .notdef box; the others follow in code-point order.
std::vector<uint8_t> BuildTrueType(const std::vector<TGlyph>& glyphs, const TFontNames& names);

}  // namespace tessel::zxfont
