#include "screen/picture_convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "screen/cell_word.h"
#include "screen/fewest_bits.h"

namespace tessel {
namespace {

// The 16 colours a cell can show, as Tessel renders them: index + 8 for BRIGHT.
struct TPalette {
  std::array<TLinear, 16> Linear;
  std::array<TLab, 16> Lab;
};

const TPalette& Palette() {
  static const TPalette palette = [] {
    TPalette p;
    for (int i = 0; i < 16; ++i) {
      const RGB c = SpectrumColor(i & 7, i >= 8);
      p.Linear[std::size_t(i)] = SrgbToLinear(c.R, c.G, c.B);
      p.Lab[std::size_t(i)] = LinearToOklab(p.Linear[std::size_t(i)]);
    }
    return p;
  }();
  return palette;
}

// A candidate attribute: paper and ink as palette entries (BRIGHT included).
struct TPair {
  uint8_t Paper = 0, Ink = 0;
  uint8_t Attribute() const { return uint8_t((Ink >= 8 || Paper >= 8 ? 0x40 : 0) | (Paper & 7) << 3 | (Ink & 7)); }
};

// Every unordered pair of colours the options allow, BRIGHT off first so that
// a tie keeps the plainer attribute.
std::vector<TPair> CandidatePairs(const TImportOptions& options) {
  std::vector<TPair> pairs;
  const std::vector<int> colours = options.Mono ? std::vector<int>{0, 7} : std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7};
  for (int bright = 0; bright <= (options.NoBright ? 0 : 1); ++bright)
    for (std::size_t a = 0; a < colours.size(); ++a)
      for (std::size_t b = a; b < colours.size(); ++b)
        pairs.push_back({uint8_t(colours[a] + 8 * bright), uint8_t(colours[b] + 8 * bright)});
  return pairs;
}

struct TCellOut {
  uint64_t Ink = 0;  // bit (8 * line + 7 - column) set for an ink pixel
  TPair Pair;
};

void StoreCell(ScreenData& screen, int column, int row, const TCellOut& cell) {
  uint8_t* top = &screen[CellBase(row, column)];
  StoreCellWord(top, cell.Ink);
  screen[PixelBytes + 32 * std::size_t(row) + std::size_t(column)] = cell.Pair.Attribute();
}

uint64_t InkBit(int x, int y) { return uint64_t(0x80 >> x) << (8 * y); }

std::vector<TLab> LabOf(const TLinearImage& image) {
  std::vector<TLab> lab(image.Pixels.size());
  for (std::size_t i = 0; i < lab.size(); ++i) lab[i] = LinearToOklab(image.Pixels[i]);
  return lab;
}

// The exact optimum: for a given attribute each pixel independently takes the
// nearer of its two colours, so trying every attribute finds the best cell.
TCellOut OptimalCell(const std::vector<TLab>& lab, int column, int row, const std::vector<TPair>& pairs) {
  const TPalette& palette = Palette();
  std::array<std::array<float, 16>, 64> d;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const TLab& p = lab[std::size_t(8 * row + y) * TLinearImage::Width + std::size_t(8 * column + x)];
      for (int c = 0; c < 16; ++c) d[std::size_t(8 * y + x)][std::size_t(c)] = LabDistance2(p, palette.Lab[std::size_t(c)]);
    }
  float best = INFINITY;
  TPair chosen;
  for (const TPair& pair : pairs) {
    float cost = 0;
    for (const auto& pixel : d) cost += std::min(pixel[pair.Paper], pixel[pair.Ink]);
    if (cost < best) best = cost, chosen = pair;
  }
  TCellOut out{0, chosen};
  for (int i = 0; i < 64; ++i)
    if (d[std::size_t(i)][chosen.Ink] < d[std::size_t(i)][chosen.Paper]) out.Ink |= InkBit(i % 8, i / 8);
  return out;
}

// The squared OKLab distance from each pixel to the nearest colour on the
// line between the pair's two colours, summed: how near the mixtures a dither
// can make of them come to the cell.
float MixCost(const std::array<TLab, 64>& cell, const TPair& pair) {
  const TLab a = Palette().Lab[pair.Paper];
  const TLab& b = Palette().Lab[pair.Ink];
  const float ul = b.L - a.L, ua = b.A - a.A, ub = b.B - a.B;
  const float length2 = ul * ul + ua * ua + ub * ub;
  const float inverse = length2 > 0 ? 1 / length2 : 0;
  float cost = 0;
  for (const TLab& p : cell) {
    const float pl = p.L - a.L, pa = p.A - a.A, pb = p.B - a.B;
    const float t = std::clamp((pl * ul + pa * ua + pb * ub) * inverse, 0.0f, 1.0f);
    const float dl = pl - t * ul, da = pa - t * ua, db = pb - t * ub;
    cost += dl * dl + da * da + db * db;
  }
  return cost;
}

std::array<TLab, 64> CellLab(const std::vector<TLab>& lab, int column, int row) {
  std::array<TLab, 64> cell;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      cell[std::size_t(8 * y + x)] = lab[std::size_t(8 * row + y) * TLinearImage::Width + std::size_t(8 * column + x)];
  return cell;
}

// The pairs in order of their mixing cost, the best `count`.
std::vector<TPair> NearestMixes(const std::array<TLab, 64>& cell, const std::vector<TPair>& pairs, std::size_t count) {
  std::vector<std::pair<float, std::size_t>> costs;
  costs.reserve(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) costs.push_back({MixCost(cell, pairs[i]), i});
  count = std::min(count, costs.size());
  std::partial_sort(costs.begin(), costs.begin() + std::ptrdiff_t(count), costs.end());
  std::vector<TPair> nearest;
  for (std::size_t i = 0; i < count; ++i) nearest.push_back(pairs[costs[i].second]);
  return nearest;
}

// Where a linear-light colour lies between paper (0) and ink (1): light mixes
// linearly, so this is the share of ink pixels that shows it.
float InkShare(const TLinear& c, const TPair& pair) {
  const TLinear& a = Palette().Linear[pair.Paper];
  const TLinear& b = Palette().Linear[pair.Ink];
  const float ur = b.R - a.R, ug = b.G - a.G, ub = b.B - a.B;
  const float length2 = ur * ur + ug * ug + ub * ub;
  if (length2 <= 0) return 0;
  return std::clamp(((c.R - a.R) * ur + (c.G - a.G) * ug + (c.B - a.B) * ub) / length2, 0.0f, 1.0f);
}

std::vector<float> BayerThresholds(int size) {
  std::vector<int> m{0};
  for (int n = 1; n < size; n *= 2) {
    std::vector<int> next(std::size_t(4 * n * n));
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int v = 4 * m[std::size_t(y * n + x)];
        next[std::size_t(y * 2 * n + x)] = v;
        next[std::size_t(y * 2 * n + x + n)] = v + 2;
        next[std::size_t((y + n) * 2 * n + x)] = v + 3;
        next[std::size_t((y + n) * 2 * n + x + n)] = v + 1;
      }
    m = std::move(next);
  }
  std::vector<float> t;
  for (int v : m) t.push_back((float(v) + 0.5f) / float(size * size));
  return t;
}

ScreenData ConvertOrdered(const TLinearImage& image, const std::vector<TPair>& pairs, int size) {
  const std::vector<TLab> lab = LabOf(image);
  const std::vector<float> thresholds = BayerThresholds(size);
  ScreenData screen(ScreenBytes);
  for (int row = 0; row < 24; ++row)
    for (int column = 0; column < 32; ++column) {
      TCellOut out{0, NearestMixes(CellLab(lab, column, row), pairs, 1).front()};
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const int sx = 8 * column + x, sy = 8 * row + y;
          if (InkShare(image.At(sx, sy), out.Pair) > thresholds[std::size_t((sy % size) * size + sx % size)])
            out.Ink |= InkBit(x, y);
        }
      StoreCell(screen, column, row, out);
    }
  return screen;
}

struct TSpread {
  int Dx, Dy;
  float Share;
};
constexpr TSpread FloydSpread[] = {{1, 0, 7 / 16.f}, {-1, 1, 3 / 16.f}, {0, 1, 5 / 16.f}, {1, 1, 1 / 16.f}};
// Atkinson passes on only three quarters of the error, which keeps contrast.
constexpr TSpread AtkinsonSpread[] = {{1, 0, 1 / 8.f},  {2, 0, 1 / 8.f}, {-1, 1, 1 / 8.f},
                                      {0, 1, 1 / 8.f}, {1, 1, 1 / 8.f}, {0, 2, 1 / 8.f}};

// One cell diffused with one attribute: the pixels, the sum of squared errors
// and the error it passes on to pixels outside it (x -1 to 9, y 0 to 9).
struct TDiffusion {
  uint64_t Ink = 0;
  float Cost = 0;
  std::array<std::array<TLinear, 11>, 10> Out{};
};

TDiffusion DiffuseCell(std::array<TLinear, 64> work, const TPair& pair, std::span<const TSpread> spread) {
  const TLinear& paper = Palette().Linear[pair.Paper];
  const TLinear& ink = Palette().Linear[pair.Ink];
  TDiffusion d;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      TLinear v = work[std::size_t(8 * y + x)];
      v = {std::clamp(v.R, 0.f, 1.f), std::clamp(v.G, 0.f, 1.f), std::clamp(v.B, 0.f, 1.f)};
      auto dist = [&](const TLinear& c) {
        return (v.R - c.R) * (v.R - c.R) + (v.G - c.G) * (v.G - c.G) + (v.B - c.B) * (v.B - c.B);
      };
      const bool isInk = dist(ink) < dist(paper);
      const TLinear& chosen = isInk ? ink : paper;
      if (isInk) d.Ink |= InkBit(x, y);
      const TLinear e{v.R - chosen.R, v.G - chosen.G, v.B - chosen.B};
      d.Cost += e.R * e.R + e.G * e.G + e.B * e.B;
      for (const TSpread& s : spread) {
        int tx = x + s.Dx;
        const int ty = y + s.Dy;
        // The cell to the left is done: its share stays in this cell's own column.
        if (tx < 0 && ty < 8) tx = 0;
        TLinear& target = tx < 8 && ty < 8 ? work[std::size_t(8 * ty + tx)] : d.Out[std::size_t(ty)][std::size_t(tx + 1)];
        target = {target.R + s.Share * e.R, target.G + s.Share * e.G, target.B + s.Share * e.B};
      }
    }
  return d;
}

// Cells in reading order; each tries the few attributes whose mixtures come
// nearest, diffusing its error with each, and keeps the one with least error.
ScreenData ConvertDiffused(const TLinearImage& image, const std::vector<TPair>& pairs, std::span<const TSpread> spread) {
  constexpr std::size_t Tries = 4;
  const std::vector<TLab> lab = LabOf(image);
  TLinearImage error;  // what earlier cells passed on, zero at first
  ScreenData screen(ScreenBytes);
  for (int row = 0; row < 24; ++row)
    for (int column = 0; column < 32; ++column) {
      std::array<TLinear, 64> work;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const TLinear& s = image.At(8 * column + x, 8 * row + y);
          const TLinear& e = error.At(8 * column + x, 8 * row + y);
          work[std::size_t(8 * y + x)] = {s.R + e.R, s.G + e.G, s.B + e.B};
        }
      TDiffusion best;
      TPair chosen;
      best.Cost = INFINITY;
      for (const TPair& pair : NearestMixes(CellLab(lab, column, row), pairs, Tries)) {
        TDiffusion d = DiffuseCell(work, pair, spread);
        if (d.Cost < best.Cost) best = d, chosen = pair;
      }
      StoreCell(screen, column, row, {best.Ink, chosen});
      for (int y = 0; y < 10; ++y)
        for (int x = -1; x < 10; ++x) {
          const int sx = 8 * column + x, sy = 8 * row + y;
          if ((x >= 0 && x < 8 && y < 8) || sx < 0 || sx >= TLinearImage::Width || sy >= TLinearImage::Height) continue;
          const TLinear& e = best.Out[std::size_t(y)][std::size_t(x + 1)];
          TLinear& t = error.At(sx, sy);
          t = {t.R + e.R, t.G + e.G, t.B + e.B};
        }
    }
  return screen;
}

ScreenData ConvertOptimal(const TLinearImage& image, const std::vector<TPair>& pairs) {
  const std::vector<TLab> lab = LabOf(image);
  ScreenData screen(ScreenBytes);
  for (int row = 0; row < 24; ++row)
    for (int column = 0; column < 32; ++column) StoreCell(screen, column, row, OptimalCell(lab, column, row, pairs));
  return screen;
}

}  // namespace

ScreenData ConvertToScreen(const TLinearImage& image, const TImportOptions& options) {
  const std::vector<TPair> pairs = CandidatePairs(options);
  ScreenData screen;
  switch (options.Dither) {
    case TDither::None:
      screen = ConvertOptimal(image, pairs);
      break;
    case TDither::Bayer4:
      screen = ConvertOrdered(image, pairs, 4);
      break;
    case TDither::Bayer8:
      screen = ConvertOrdered(image, pairs, 8);
      break;
    case TDither::Floyd:
      screen = ConvertDiffused(image, pairs, FloydSpread);
      break;
    case TDither::Atkinson:
      screen = ConvertDiffused(image, pairs, AtkinsonSpread);
      break;
  }
  return FewestBitsScreen(screen);
}

TLinearImage FrameToLinear(const Frame& frame) {
  TLinearImage image;
  for (int y = 0; y < Frame::Height; ++y)
    for (int x = 0; x < Frame::Width; ++x) {
      const RGB c = frame.Pixel(x, y);
      image.At(x, y) = SrgbToLinear(c.R, c.G, c.B);
    }
  return image;
}

double MeanOklabError(const TLinearImage& a, const TLinearImage& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i)
    sum += std::sqrt(double(LabDistance2(LinearToOklab(a.Pixels[i]), LinearToOklab(b.Pixels[i]))));
  return sum / double(a.Pixels.size());
}

double MeanOklabError(const TLinearImage& source, const Frame& frame) {
  // A frame shows at most 15 colours: each is converted once.
  std::array<std::pair<RGB, TLab>, 16> seen{};
  std::size_t count = 0;
  double sum = 0;
  for (int y = 0; y < Frame::Height; ++y)
    for (int x = 0; x < Frame::Width; ++x) {
      const RGB c = frame.Pixel(x, y);
      std::size_t i = 0;
      while (i < count && !(seen[i].first == c)) ++i;
      if (i == count) {
        if (count == seen.size()) return MeanOklabError(source, FrameToLinear(frame));
        seen[count++] = {c, LinearToOklab(SrgbToLinear(c.R, c.G, c.B))};
      }
      sum += std::sqrt(double(LabDistance2(LinearToOklab(source.At(x, y)), seen[i].second)));
    }
  return sum / double(source.Pixels.size());
}

double BlurredOklabError(const TLinearImage& source, const Frame& frame, double sigma) {
  return MeanOklabError(GaussianBlur(source, sigma), GaussianBlur(FrameToLinear(frame), sigma));
}

TLinearImage GaussianBlur(const TLinearImage& image, double sigma) {
  const int radius = int(std::ceil(3 * sigma));
  std::vector<float> kernel;
  float total = 0;
  for (int i = -radius; i <= radius; ++i) total += kernel.emplace_back(float(std::exp(-i * i / (2 * sigma * sigma))));
  for (float& k : kernel) k /= total;
  auto pass = [&](const TLinearImage& in, int dx, int dy) {
    TLinearImage out;
    for (int y = 0; y < TLinearImage::Height; ++y)
      for (int x = 0; x < TLinearImage::Width; ++x) {
        TLinear sum;
        for (int i = -radius; i <= radius; ++i) {
          const int sx = std::clamp(x + i * dx, 0, TLinearImage::Width - 1);
          const int sy = std::clamp(y + i * dy, 0, TLinearImage::Height - 1);
          const TLinear& s = in.At(sx, sy);
          const float k = kernel[std::size_t(i + radius)];
          sum = {sum.R + k * s.R, sum.G + k * s.G, sum.B + k * s.B};
        }
        out.At(x, y) = sum;
      }
    return out;
  };
  return pass(pass(image, 1, 0), 0, 1);
}

std::string_view DitherName(TDither dither) {
  static constexpr std::string_view Names[] = {"none", "bayer4", "bayer8", "floyd", "atkinson"};
  return Names[std::size_t(dither)];
}

std::string_view FitName(TFit fit) {
  static constexpr std::string_view Names[] = {"fit", "fill", "stretch"};
  return Names[std::size_t(fit)];
}

}  // namespace tessel
