#include "screen/fewest_bits.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#include "screen/cell_word.h"
#include "screen/popcount.h"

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
TESSEL_INLINE TCoding Cheapest(const TChoices& choices, uint8_t attribute, int setBits) {
  const TLooks looks = LooksOf(attribute);
  // A cell that shows one look, because all its pixels are alike or because
  // ink and paper look the same in both phases.
  if (setBits == CellPixels && looks.Ink != looks.Paper) return choices.AllInk;
  if (setBits == 0 || looks.Ink == looks.Paper) return choices.AllPaper;
  TCoding kept = choices.Kept, exchanged = choices.Exchanged;
  kept.Cost += setBits;
  exchanged.Cost += CellPixels - setBits;
  // Which of the two wins is a coin toss on a busy screen: chosen without a branch.
  const bool swap = exchanged.Cost < kept.Cost || (exchanged.Cost == kept.Cost && exchanged.Attribute < kept.Attribute);
  return {swap ? exchanged.Attribute : kept.Attribute, swap ? exchanged.Pixels : kept.Pixels,
          swap ? exchanged.Cost : kept.Cost};
}

// What a coding does to a word of pixels: (pixels AND Keep) XOR Flip.
struct TPixelMasks {
  uint64_t Keep = 0, Flip = 0;
};

constexpr TPixelMasks MasksOf(TPixels pixels) {
  constexpr uint64_t All = ~uint64_t(0);
  constexpr TPixelMasks Masks[] = {{All, 0}, {All, All}, {0, 0}, {0, All}};  // Keep, Complement, Clear, Fill
  return Masks[static_cast<int>(pixels)];
}

// A cell's eight pixel lines as one word, its lines in any order: every
// coding treats all 64 pixels alike. The word and attribute are always
// written, changed or not, so that no branch depends on the cell.
TESSEL_INLINE bool FewestBitsWord(const std::array<TChoices, 256>& table, uint64_t& pixels, uint8_t& attribute) {
  const int setBits = std::popcount(pixels);
  const TCoding best = Cheapest(table[attribute], attribute, setBits);
  const bool change = std::popcount(attribute) + setBits > best.Cost;
  const TPixelMasks masks = MasksOf(best.Pixels);
  pixels = change ? (pixels & masks.Keep) ^ masks.Flip : pixels;
  attribute = change ? best.Attribute : attribute;
  return change;
}

TESSEL_INLINE bool FewestBitsCellInline(ScreenCell& cell) {
  uint64_t pixels;
  std::memcpy(&pixels, cell.Pixels.data(), sizeof pixels);
  if (!FewestBitsWord(ChoiceTable(), pixels, cell.Attribute)) return false;
  std::memcpy(cell.Pixels.data(), &pixels, sizeof pixels);
  return true;
}

// Only loops that cannot throw are built twice: an exception thrown in a
// cloned function ends the program (std::terminate) with gcc 12 and clang 14.
TESSEL_POPCNT_CLONES void FewestBitsCells(uint8_t* screen) noexcept {
  const std::array<TChoices, 256>& table = ChoiceTable();
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 32; ++c) {
      uint8_t* top = screen + CellBase(r, c);
      uint8_t& attribute = screen[PixelBytes + std::size_t(32 * r + c)];
      uint64_t pixels = LoadCellWord(top);
      FewestBitsWord(table, pixels, attribute);
      StoreCellWord(top, pixels);
    }
  }
}

}  // namespace

TESSEL_POPCNT_CLONES bool FewestBitsCell(ScreenCell& cell) noexcept { return FewestBitsCellInline(cell); }

ScreenData FewestBitsScreen(std::span<const uint8_t> source) {
  if (!IsScreen(source))
    throw std::invalid_argument("FewestBitsScreen needs a screen of at least 6912 bytes, got " +
                                std::to_string(source.size()));
  ScreenData result(source.begin(), source.end());
  FewestBitsCells(result.data());
  return result;
}

}  // namespace tessel
