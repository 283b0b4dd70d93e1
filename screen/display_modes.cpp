#include "screen/display_modes.h"

#include <bit>
#include <stdexcept>
#include <string>

#include "screen/fewest_bits.h"

namespace tessel {

namespace {

constexpr uint8_t FlashBit = 0x80;
constexpr uint8_t FlashAndBright = 0xC0;

void RequireScreen(std::span<const uint8_t> source, const char* transform) {
  if (!IsScreen(source))
    throw std::invalid_argument(std::string(transform) + " needs a screen of at least 6912 bytes, got " +
                                std::to_string(source.size()));
}

// The top pixel line of the cell in character row r, column c; the cell's
// further lines follow 256 bytes apart (the interleaved display file).
std::size_t CellBase(int r, int c) { return std::size_t(2048 * (r / 8) + 32 * (r % 8) + c); }

ScreenCell GatherCell(const ScreenData& screen, int r, int c) {
  ScreenCell cell;
  const std::size_t base = CellBase(r, c);
  for (std::size_t line = 0; line < 8; ++line) cell.Pixels[line] = screen[base + 256 * line];
  cell.Attribute = screen[PixelBytes + std::size_t(32 * r + c)];
  return cell;
}

void ScatterCell(ScreenData& screen, int r, int c, const ScreenCell& cell) {
  const std::size_t base = CellBase(r, c);
  for (std::size_t line = 0; line < 8; ++line) screen[base + 256 * line] = cell.Pixels[line];
  screen[PixelBytes + std::size_t(32 * r + c)] = cell.Attribute;
}

}  // namespace

bool OptimizeCell(ScreenCell& cell, bool v2) {
  const uint8_t a = cell.Attribute;
  const uint8_t ink = a & 7;
  const uint8_t paper = (a >> 3) & 7;
  if (v2 && ink == paper) {
    // One colour whatever the pixels: clear them, and FLASH, which could only
    // swap that colour with itself.
    cell.Pixels.fill(0);
    cell.Attribute = a & uint8_t(~FlashBit);
    return true;
  }
  int setBits = 0;
  for (uint8_t p : cell.Pixels) setBits += std::popcount(p);
  if (setBits <= 32) return false;
  // Complemented pixels with ink and paper exchanged show every pixel in the
  // same colour, in both FLASH phases.
  for (uint8_t& p : cell.Pixels) p = uint8_t(~p);
  cell.Attribute = uint8_t((a & FlashAndBright) | paper | (ink << 3));
  return true;
}

ScreenData OptimizeScreen(std::span<const uint8_t> source, bool v2) {
  RequireScreen(source, "OptimizeScreen");
  ScreenData result(source.begin(), source.end());
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 32; ++c) {
      ScreenCell cell = GatherCell(result, r, c);
      if (OptimizeCell(cell, v2)) ScatterCell(result, r, c, cell);
    }
  }
  return result;
}

ScreenData InvertScreen(std::span<const uint8_t> source) {
  RequireScreen(source, "InvertScreen");
  ScreenData result(source.begin(), source.end());
  for (std::size_t i = 0; i < PixelBytes; ++i) result[i] = uint8_t(~result[i]);
  return result;
}

ScreenData MonochromeScreen(std::span<const uint8_t> source) {
  RequireScreen(source, "MonochromeScreen");
  ScreenData result(source.begin(), source.end());
  // Black paper, white ink; FLASH and BRIGHT stay.
  for (std::size_t i = PixelBytes; i < ScreenBytes; ++i) result[i] = uint8_t((result[i] & FlashAndBright) | 0x07);
  return result;
}

int BaseMode(int mode) {
  if (mode < 1 || mode > ModeCount)
    throw std::invalid_argument("display mode must be 1 to 10, got " + std::to_string(mode));
  if (mode >= FewestBitsMode) return FewestBitsMode;
  return mode > 4 ? mode - 4 : mode;
}

bool IsMonochromeMode(int mode) { return BaseMode(mode) != mode; }

ScreenData DeriveMode(std::span<const uint8_t> original, int mode) {
  const int base = BaseMode(mode);
  // The search runs on what the monochrome screen shows, so mode 10 is mode
  // 5's picture in the fewest bits (the other modes make their own picture
  // monochrome afterwards).
  if (base == FewestBitsMode)
    return IsMonochromeMode(mode) ? FewestBitsScreen(MonochromeScreen(original)) : FewestBitsScreen(original);
  ScreenData result;
  switch (base) {
    case 1:
      result.assign(original.begin(), original.end());
      break;
    case 2:
    case 3:
      result = OptimizeScreen(original, base == 3);
      break;
    default:
      result = InvertScreen(original);
      break;
  }
  return mode > 4 ? MonochromeScreen(result) : result;
}

std::string_view ModeName(int mode) {
  static constexpr std::string_view Names[] = {"Original",
                                               "Optimized",
                                               "Optimized v2",
                                               "Inverted",
                                               "Original monochrome",
                                               "Optimized monochrome",
                                               "Optimized v2 monochrome",
                                               "Inverted monochrome",
                                               "Fewest bits",
                                               "Fewest bits monochrome"};
  return mode >= 1 && mode <= ModeCount ? Names[mode - 1] : "";
}

}  // namespace tessel
