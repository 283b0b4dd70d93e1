#include "screen/picture_exact.h"

#include <array>

#include "screen/cell_word.h"
#include "screen/display_modes.h"
#include "screen/fewest_bits.h"

namespace tessel {
namespace {

// A colour as a Spectrum shows it: index 0-7 and BRIGHT; black is index 0
// whatever its brightness.
struct TSpectrumColour {
  uint8_t Index = 0;
  bool Bright = false;
};

enum class TLevel { Off, Normal, Bright, Other };

// Palettes in common use put a normal channel at 0xC0 to 0xD7 and a bright one
// at 0xFF; JPEG-free exports land on them exactly, a little slack covers the rest.
TLevel LevelOf(uint8_t v) {
  if (v <= 0x20) return TLevel::Off;
  if (v >= 0xB8 && v <= 0xE4) return TLevel::Normal;
  if (v >= 0xF0) return TLevel::Bright;
  return TLevel::Other;
}

std::optional<TSpectrumColour> SpectrumColourOf(const uint8_t* rgb) {
  // Index bit 0 blue, bit 1 red, bit 2 green.
  const TLevel levels[3] = {LevelOf(rgb[2]), LevelOf(rgb[0]), LevelOf(rgb[1])};
  TSpectrumColour colour;
  std::optional<TLevel> on;
  for (int bit = 0; bit < 3; ++bit) {
    if (levels[bit] == TLevel::Other) return std::nullopt;
    if (levels[bit] == TLevel::Off) continue;
    if (on && *on != levels[bit]) return std::nullopt;
    on = levels[bit];
    colour.Index = uint8_t(colour.Index | (1 << bit));
  }
  colour.Bright = on == TLevel::Bright;
  return colour;
}

// The Spectrum colour of a zoom x zoom block, when the whole block is one.
std::optional<TSpectrumColour> BlockColour(const TPicture& picture, int x, int y, int zoom) {
  const uint8_t* first = picture.Pixel(x, y);
  for (int dy = 0; dy < zoom; ++dy)
    for (int dx = 0; dx < zoom; ++dx) {
      const uint8_t* p = picture.Pixel(x + dx, y + dy);
      if (p[0] != first[0] || p[1] != first[1] || p[2] != first[2]) return std::nullopt;
    }
  return SpectrumColourOf(first);
}

// One cell's 8 pixel bytes and attribute, or nothing when it breaks the rule.
std::optional<ScreenCell> ReadCell(const TPicture& picture, const TScreenGeometry& g, int column, int row) {
  std::array<int, 2> indices{-1, -1};
  int brightness = -1;  // unknown until a colour other than black is met
  uint64_t pixels = 0;
  for (int line = 0; line < 8; ++line)
    for (int bit = 0; bit < 8; ++bit) {
      const int x = g.Left + (8 * column + bit) * g.Zoom, y = g.Top + (8 * row + line) * g.Zoom;
      const std::optional<TSpectrumColour> c = BlockColour(picture, x, y, g.Zoom);
      if (!c) return std::nullopt;
      if (c->Index != 0) {
        if (brightness >= 0 && brightness != int(c->Bright)) return std::nullopt;
        brightness = c->Bright;
      }
      int slot = indices[0] == c->Index ? 0 : indices[1] == c->Index ? 1 : -1;
      if (slot < 0) {
        if (indices[1] >= 0) return std::nullopt;
        slot = indices[0] < 0 ? 0 : 1;
        indices[std::size_t(slot)] = c->Index;
      }
      // The first colour met is paper, the second ink; the fewest-bits pass re-codes the cell anyway.
      if (slot == 1) pixels |= uint64_t(0x80 >> bit) << (8 * line);
    }
  ScreenCell cell{};
  for (int line = 0; line < 8; ++line) cell.Pixels[std::size_t(line)] = uint8_t(pixels >> (8 * line));
  const int paper = indices[0], ink = indices[1] < 0 ? paper : indices[1];
  cell.Attribute = uint8_t((brightness > 0 ? 0x40 : 0) | paper << 3 | ink);
  return cell;
}

}  // namespace

std::optional<TScreenGeometry> ScreenGeometryOf(int width, int height) {
  struct TShape {
    int Width, Height;
  };
  constexpr TShape Shapes[] = {{256, 192}, {320, 240}, {352, 296}};
  for (const TShape& s : Shapes)
    if (width > 0 && width % s.Width == 0 && height == width / s.Width * s.Height) {
      const int zoom = width / s.Width;
      return TScreenGeometry{zoom, (s.Width - 256) / 2 * zoom, (s.Height - 192) / 2 * zoom, s.Width != 256};
    }
  return std::nullopt;
}

TSourceRect ScreenRect(const TScreenGeometry& g) {
  return {double(g.Left), double(g.Top), 256.0 * g.Zoom, 192.0 * g.Zoom};
}

TExactImport ImportExact(const TPicture& picture, const TScreenGeometry& geometry) {
  TExactImport result;
  ScreenData screen(ScreenBytes);
  for (int row = 0; row < 24; ++row)
    for (int column = 0; column < 32; ++column) {
      const std::optional<ScreenCell> cell = ReadCell(picture, geometry, column, row);
      if (!cell) {
        result.BrokenCells.push_back({column, row});
        continue;
      }
      for (int line = 0; line < 8; ++line) screen[CellBase(row, column) + 256 * std::size_t(line)] = cell->Pixels[std::size_t(line)];
      screen[PixelBytes + 32 * std::size_t(row) + std::size_t(column)] = cell->Attribute;
    }
  result.Exact = result.BrokenCells.empty();
  if (result.Exact) result.Screen = FewestBitsScreen(screen);
  return result;
}

}  // namespace tessel
