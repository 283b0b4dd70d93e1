#include "screen/picture_scale.h"

#include <algorithm>
#include <cmath>

namespace tessel {
namespace {

// The source pixels one output pixel covers along an axis, with their weights.
struct TTaps {
  std::vector<int> First;        // first source index of each output pixel
  std::vector<int> Count;        // how many taps
  std::vector<float> Weights;    // Count[i] weights from Offset[i]
  std::vector<std::size_t> Offset;
};

TTaps MakeTaps(double start, double length, int outputs, int sourceSize) {
  TTaps taps;
  const double step = length / outputs;
  for (int i = 0; i < outputs; ++i) {
    double from = start + i * step, to = from + step;
    from = std::clamp(from, 0.0, double(sourceSize));
    to = std::clamp(to, from, double(sourceSize));
    int first = std::min(int(std::floor(from)), sourceSize - 1);
    const int last = std::max(first, std::min(int(std::ceil(to)) - 1, sourceSize - 1));
    taps.First.push_back(first);
    taps.Count.push_back(last - first + 1);
    taps.Offset.push_back(taps.Weights.size());
    double total = 0;
    std::vector<double> w;
    for (int j = first; j <= last; ++j) {
      const double overlap = std::min(to, double(j + 1)) - std::max(from, double(j));
      w.push_back(std::max(overlap, 0.0));
      total += w.back();
    }
    for (double v : w) taps.Weights.push_back(float(total > 0 ? v / total : 1.0 / double(w.size())));
  }
  return taps;
}

// Scales Rect of Picture into an area of Width x Height screen pixels at (X, Y).
void ScaleInto(TLinearImage& out, const TPicture& picture, TSourceRect rect, int x0, int y0, int width, int height) {
  const TTaps columns = MakeTaps(rect.X, rect.Width, width, picture.Width);
  const TTaps rows = MakeTaps(rect.Y, rect.Height, height, picture.Height);
  // Horizontal pass first, over only the source rows some output row needs.
  const int rowFirst = rows.First.front(), rowLast = rows.First.back() + rows.Count.back() - 1;
  std::vector<TLinear> across(std::size_t(rowLast - rowFirst + 1) * std::size_t(width));
  std::vector<TLinear> line(std::size_t(picture.Width));
  for (int y = rowFirst; y <= rowLast; ++y) {
    const uint8_t* p = picture.Pixel(0, y);
    const int xFirst = columns.First.front(), xLast = columns.First.back() + columns.Count.back() - 1;
    for (int x = xFirst; x <= xLast; ++x) line[std::size_t(x)] = SrgbToLinear(p[3 * x], p[3 * x + 1], p[3 * x + 2]);
    TLinear* row = &across[std::size_t(y - rowFirst) * std::size_t(width)];
    for (int i = 0; i < width; ++i) {
      const float* w = &columns.Weights[columns.Offset[std::size_t(i)]];
      const TLinear* s = &line[std::size_t(columns.First[std::size_t(i)])];
      TLinear sum;
      for (int k = 0; k < columns.Count[std::size_t(i)]; ++k)
        sum = {sum.R + w[k] * s[k].R, sum.G + w[k] * s[k].G, sum.B + w[k] * s[k].B};
      row[i] = sum;
    }
  }
  for (int j = 0; j < height; ++j) {
    const float* w = &rows.Weights[rows.Offset[std::size_t(j)]];
    for (int i = 0; i < width; ++i) {
      TLinear sum;
      for (int k = 0; k < rows.Count[std::size_t(j)]; ++k) {
        const TLinear& s = across[std::size_t(rows.First[std::size_t(j)] - rowFirst + k) * std::size_t(width) + std::size_t(i)];
        sum = {sum.R + w[k] * s.R, sum.G + w[k] * s.G, sum.B + w[k] * s.B};
      }
      out.At(x0 + i, y0 + j) = sum;
    }
  }
}

}  // namespace

TLinearImage ScaleRectToScreen(const TPicture& picture, TSourceRect rect) {
  TLinearImage out;
  ScaleInto(out, picture, rect, 0, 0, TLinearImage::Width, TLinearImage::Height);
  return out;
}

TLinearImage ScaleToScreen(const TPicture& picture, TFit fit) {
  const double w = picture.Width, h = picture.Height;
  constexpr double W = TLinearImage::Width, H = TLinearImage::Height;
  if (fit == TFit::Stretch) return ScaleRectToScreen(picture, {0, 0, w, h});
  if (fit == TFit::Fill) {
    const double scale = std::max(W / w, H / h);
    const double cw = W / scale, ch = H / scale;
    return ScaleRectToScreen(picture, {(w - cw) / 2, (h - ch) / 2, cw, ch});
  }
  const double scale = std::min(W / w, H / h);
  const int width = std::clamp(int(std::lround(w * scale)), 1, TLinearImage::Width);
  const int height = std::clamp(int(std::lround(h * scale)), 1, TLinearImage::Height);
  TLinearImage out;  // black around the picture
  ScaleInto(out, picture, {0, 0, w, h}, (TLinearImage::Width - width) / 2, (TLinearImage::Height - height) / 2, width,
            height);
  return out;
}

}  // namespace tessel
