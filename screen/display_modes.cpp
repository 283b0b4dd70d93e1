#include "screen/display_modes.h"

#include <bit>
#include <stdexcept>
#include <string>

#include "screen/fewest_bits.h"
#include "screen/cell_word.h"
#include "screen/popcount.h"

namespace tessel {

namespace {

constexpr uint8_t FlashBit = 0x80;
constexpr uint8_t FlashAndBright = 0xC0;

void RequireScreen(std::span<const uint8_t> source, const char* transform) {
  if (!IsScreen(source))
    throw std::invalid_argument(std::string(transform) + " needs a screen of at least 6912 bytes, got " +
                                std::to_string(source.size()));
}

TESSEL_INLINE bool OptimizeCellInline(ScreenCell& cell, bool v2) {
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
  if (CountBits8(cell.Pixels.data()) <= 32) return false;
  // Complemented pixels with ink and paper exchanged show every pixel in the
  // same colour, in both FLASH phases.
  for (uint8_t& p : cell.Pixels) p = uint8_t(~p);
  cell.Attribute = uint8_t((a & FlashAndBright) | paper | (ink << 3));
  return true;
}

// Only loops that cannot throw are built twice: an exception thrown in a
// cloned function ends the program (std::terminate) with gcc 12 and clang 14.
// About half the cells of a busy screen change, at random, so the cell's
// eight pixel lines are taken as one word and always written back: a branch
// on the change would be mispredicted every other cell.
TESSEL_POPCNT_CLONES void OptimizeCells(uint8_t* screen, bool v2) noexcept {
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 32; ++c) {
      uint8_t* top = screen + CellBase(r, c);
      uint8_t& attribute = screen[PixelBytes + std::size_t(32 * r + c)];
      uint64_t pixels = LoadCellWord(top);
      const uint8_t a = attribute;
      const uint8_t ink = a & 7, paper = (a >> 3) & 7;
      const bool oneColour = v2 && ink == paper;
      const bool complement = !oneColour && std::popcount(pixels) > 32;
      pixels = oneColour ? 0 : complement ? ~pixels : pixels;
      attribute = oneColour    ? uint8_t(a & ~FlashBit)
                  : complement ? uint8_t((a & FlashAndBright) | paper | (ink << 3))
                               : a;
      StoreCellWord(top, pixels);
    }
  }
}

}  // namespace

TESSEL_POPCNT_CLONES bool OptimizeCell(ScreenCell& cell, bool v2) noexcept { return OptimizeCellInline(cell, v2); }

ScreenData OptimizeScreen(std::span<const uint8_t> source, bool v2) {
  RequireScreen(source, "OptimizeScreen");
  ScreenData result(source.begin(), source.end());
  OptimizeCells(result.data(), v2);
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

std::array<ScreenData, ModeCount> DeriveModes(std::span<const uint8_t> original) {
  RequireScreen(original, "DeriveModes");
  std::array<ScreenData, ModeCount> modes;
  modes[0].assign(original.begin(), original.end());
  modes[1] = OptimizeScreen(original, false);
  modes[2] = OptimizeScreen(original, true);
  modes[3] = InvertScreen(original);
  for (std::size_t m = 4; m < 8; ++m) modes[m] = MonochromeScreen(modes[m - 4]);
  modes[8] = FewestBitsScreen(original);
  modes[9] = FewestBitsScreen(modes[4]);
  return modes;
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
