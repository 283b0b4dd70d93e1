#include "screen/fewest_bits.h"

#include <array>
#include <bit>
#include <stdexcept>
#include <string>

namespace tessel {

namespace {

constexpr uint8_t FlashBit = 0x80;
constexpr uint8_t BrightBit = 0x40;
constexpr int CellPixels = 64;

// A colour as it appears on screen. BRIGHT black is still black, so there are
// 15 shades: 0 black, 1..7 the normal colours, 8..14 the bright ones.
constexpr int Shade(int index, bool bright) { return index == 0 ? 0 : index + (bright ? 7 : 0); }

// What a pixel shows in FLASH phase 0 and phase 1, as one number below 225.
using TLook = uint8_t;
constexpr TLook Look(int phase0, int phase1) { return TLook(phase0 * 15 + phase1); }

// The looks of an attribute's set pixels (Ink) and clear pixels (Paper); the
// FLASH phase shows a FLASH cell with ink and paper exchanged.
struct TLooks {
  TLook Ink = 0, Paper = 0;
};

constexpr TLooks LooksOf(uint8_t a) {
  const bool bright = (a & BrightBit) != 0;
  const int ink = Shade(a & 7, bright);
  const int paper = Shade((a >> 3) & 7, bright);
  if (a & FlashBit) return {Look(ink, paper), Look(paper, ink)};
  return {Look(ink, ink), Look(paper, paper)};
}

enum class TPixels : uint8_t { Keep, Complement, Clear, Fill };

// An attribute and what becomes of the cell's pixels with it. Cost counts the
// attribute's set bits, plus 64 for filled pixels; kept or complemented pixels
// add their own count per cell.
struct TCoding {
  uint8_t Attribute = 0;
  TPixels Pixels = TPixels::Keep;
  int Cost = 1000;
};

// For one attribute A, the cheapest attribute for each kind of cell A can
// show: both looks in place, both looks exchanged, only A's ink look, only
// A's paper look. Which attributes qualify and what they cost depends on A
// alone, so the per-cell search reduces to a look-up and two sums.
struct TChoices {
  TCoding Kept;
  TCoding Exchanged;
  TCoding AllInk;
  TCoding AllPaper;
};

// Candidates come in rising byte order and only a cheaper one replaces the
// best, so of equal costs the lowest attribute byte stays.
constexpr void Consider(TCoding& best, uint8_t attribute, TPixels pixels, int cost) {
  if (cost < best.Cost) best = {attribute, pixels, cost};
}

// A cell of one look: clear pixels when the paper shows it, else all pixels
// set when the ink does. A clear cell is always cheaper than a filled one.
constexpr void ConsiderOneLook(TCoding& best, TLook look, uint8_t b, TLooks offered, int bits) {
  if (offered.Paper == look)
    Consider(best, b, TPixels::Clear, bits);
  else if (offered.Ink == look)
    Consider(best, b, TPixels::Fill, bits + CellPixels);
}

constexpr TChoices ChoicesFor(uint8_t a) {
  const TLooks wanted = LooksOf(a);
  TChoices choices;
  for (int i = 0; i < 256; ++i) {
    const auto b = uint8_t(i);
    const TLooks offered = LooksOf(b);
    const int bits = std::popcount(b);
    if (offered.Ink == wanted.Ink && offered.Paper == wanted.Paper) Consider(choices.Kept, b, TPixels::Keep, bits);
    if (offered.Ink == wanted.Paper && offered.Paper == wanted.Ink)
      Consider(choices.Exchanged, b, TPixels::Complement, bits);
    ConsiderOneLook(choices.AllInk, wanted.Ink, b, offered, bits);
    ConsiderOneLook(choices.AllPaper, wanted.Paper, b, offered, bits);
  }
  return choices;
}

constexpr std::array<TChoices, 256> MakeChoiceTable() {
  std::array<TChoices, 256> table{};
  for (int a = 0; a < 256; ++a) table[std::size_t(a)] = ChoicesFor(uint8_t(a));
  return table;
}

// 256 x 256 attribute pairs compared once, on first use. (Not a constexpr
// table: clang's evaluation step limit stops short of building it.)
const std::array<TChoices, 256>& ChoiceTable() {
  static const std::array<TChoices, 256> table = MakeChoiceTable();
  return table;
}

// The cheapest coding of a cell with `setBits` of its 64 pixels set, and its
// full cost (attribute and pixel bits).
TCoding Cheapest(uint8_t attribute, int setBits) {
  const TChoices& choices = ChoiceTable()[attribute];
  const TLooks looks = LooksOf(attribute);
  // A cell that shows one look, because all its pixels are alike or because
  // ink and paper look the same in both phases.
  if (setBits == CellPixels && looks.Ink != looks.Paper) return choices.AllInk;
  if (setBits == 0 || looks.Ink == looks.Paper) return choices.AllPaper;
  TCoding kept = choices.Kept, exchanged = choices.Exchanged;
  kept.Cost += setBits;
  exchanged.Cost += CellPixels - setBits;
  if (exchanged.Cost < kept.Cost || (exchanged.Cost == kept.Cost && exchanged.Attribute < kept.Attribute))
    return exchanged;
  return kept;
}

// The top pixel line of the cell in character row r, column c; the cell's
// further lines follow 256 bytes apart (the interleaved display file).
std::size_t CellBase(int r, int c) { return std::size_t(2048 * (r / 8) + 32 * (r % 8) + c); }

}  // namespace

bool FewestBitsCell(ScreenCell& cell) {
  int setBits = 0;
  for (uint8_t p : cell.Pixels) setBits += std::popcount(p);
  const TCoding best = Cheapest(cell.Attribute, setBits);
  if (std::popcount(cell.Attribute) + setBits <= best.Cost) return false;
  for (uint8_t& p : cell.Pixels) {
    switch (best.Pixels) {
      case TPixels::Keep:
        break;
      case TPixels::Complement:
        p = uint8_t(~p);
        break;
      case TPixels::Clear:
        p = 0x00;
        break;
      case TPixels::Fill:
        p = 0xFF;
        break;
    }
  }
  cell.Attribute = best.Attribute;
  return true;
}

ScreenData FewestBitsScreen(std::span<const uint8_t> source) {
  if (!IsScreen(source))
    throw std::invalid_argument("FewestBitsScreen needs a screen of at least 6912 bytes, got " +
                                std::to_string(source.size()));
  ScreenData result(source.begin(), source.end());
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 32; ++c) {
      const std::size_t base = CellBase(r, c);
      const std::size_t attribute = PixelBytes + std::size_t(32 * r + c);
      ScreenCell cell;
      for (std::size_t line = 0; line < 8; ++line) cell.Pixels[line] = result[base + 256 * line];
      cell.Attribute = result[attribute];
      if (!FewestBitsCell(cell)) continue;
      for (std::size_t line = 0; line < 8; ++line) result[base + 256 * line] = cell.Pixels[line];
      result[attribute] = cell.Attribute;
    }
  }
  return result;
}

}  // namespace tessel
