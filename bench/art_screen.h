#pragma once
// A loading screen drawn in code, so figures quoted for "a typical screen" can
// be reproduced: a night sky with stars and a moon over green hills, a title,
// a brick wall and a flashing prompt, in the habits of Spectrum artists (black
// BRIGHT backgrounds, solid ink fills, dithered edges, colour by attributes).

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "screen/screen_data.h"

namespace tessel::bench {

class TArtCanvas {
 public:
  TArtCanvas() : Data(ScreenBytes, 0) {}

  void Plot(int x, int y) {
    if (x < 0 || x > 255 || y < 0 || y > 191) return;
    Data[std::size_t(2048 * (y / 64) + 256 * (y % 8) + 32 * ((y / 8) % 8) + x / 8)] |= uint8_t(0x80 >> (x % 8));
  }
  void Paint(int row, int column, uint8_t attribute) { Data[PixelBytes + std::size_t(32 * row + column)] = attribute; }
  void PaintRows(int first, int last, uint8_t attribute) {
    for (int r = first; r <= last; ++r)
      for (int c = 0; c < 32; ++c) Paint(r, c, attribute);
  }
  // A letter-like 6 x 7 pattern inside cell (row, column), chosen by `seed`.
  void Glyph(int row, int column, unsigned seed) {
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 6; ++x)
        if ((seed * 2654435761u >> ((x + 6 * y) % 29)) & 1 && (x == 0 || y == 0 || y == 3 || (seed + x * y) % 3 == 0))
          Plot(8 * column + 1 + x, 8 * row + y);
  }

  ScreenData Data;
};

// Stars and a moon in BRIGHT white and yellow on black.
inline void DrawSky(TArtCanvas& art) {
  art.PaintRows(0, 13, 0x47);
  for (int i = 0; i < 90; ++i) art.Plot((i * 97 + 13) % 256, (i * 61 + 7) % 104);
  for (int y = 8; y < 56; ++y)
    for (int x = 176; x < 232; ++x)
      if ((x - 204) * (x - 204) + (y - 32) * (y - 32) < 22 * 22 &&
          (x - 212) * (x - 212) + (y - 26) * (y - 26) > 12 * 12)
        art.Plot(x, y);
  for (int r = 1; r < 7; ++r)
    for (int c = 22; c < 29; ++c) art.Paint(r, c, 0x46);
}

// Solid green hills, the ridge dithered, rows of plain green ink.
inline void DrawHills(TArtCanvas& art) {
  for (int x = 0; x < 256; ++x) {
    const int ridge = 112 + int(18 * std::sin(x / 23.0) + 9 * std::sin(x / 7.0 + 1));
    for (int y = ridge; y < 160; ++y)
      if (y > ridge + 3 || (x + y) % 2 == 0) art.Plot(x, y);
  }
  art.PaintRows(11, 19, 0x04);
  for (int c = 0; c < 32; ++c) art.Paint(11, c, 0x44);
}

// The title in white on blue, a brick wall, and a flashing prompt.
inline void DrawTitleWallAndPrompt(TArtCanvas& art) {
  for (int c = 3; c < 15; ++c) {
    art.Paint(3, c, 0x4F);
    if (c % 2) art.Glyph(3, c, unsigned(c));
  }
  art.PaintRows(20, 21, 0x72);
  for (int y = 160; y < 176; ++y)
    for (int x = 0; x < 256; ++x)
      if (y % 4 == 3 || (x + (y / 4 % 2) * 8) % 16 == 0) art.Plot(x, y);
  art.PaintRows(22, 23, 0x00);
  for (int c = 9; c < 22; ++c) {
    art.Paint(22, c, 0xCE);
    if (c != 14 && c != 18) art.Glyph(22, c, unsigned(c * 7));
  }
  for (int r = 0; r < 24; ++r) art.Paint(r, 0, 0x1B), art.Paint(r, 31, 0x1B);
}

inline ScreenData ArtScreen() {
  TArtCanvas art;
  DrawSky(art);
  DrawHills(art);
  DrawTitleWallAndPrompt(art);
  return art.Data;
}

}  // namespace tessel::bench
