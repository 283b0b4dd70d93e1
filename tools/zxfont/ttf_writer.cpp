#include "ttf_writer.h"

#include <algorithm>
#include <map>

namespace tessel::zxfont {

namespace {

// TrueType is big-endian throughout.
class TBytes {
 public:
  void U8(uint32_t v) { Data.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void I16(int v) { U16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v >> 32));
    U32(static_cast<uint32_t>(v));
  }
  void Tag(const char* t) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(t[i]));
  }
  void Append(const std::vector<uint8_t>& b) { Data.insert(Data.end(), b.begin(), b.end()); }
  void Align4() {
    while (Data.size() % 4) U8(0);
  }
  void PutU32At(std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) Data[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
  std::vector<uint8_t> Data;
};

struct TRect {
  int X0, Y0, X1, Y1;
};

struct TOutline {
  std::vector<std::vector<std::pair<int, int>>> Contours;
  int XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  int Points() const {
    int n = 0;
    for (const auto& c : Contours) n += static_cast<int>(c.size());
    return n;
  }
};

constexpr int Ascent = 7 * UnitsPerPixel;  // the baseline runs under the seventh row
constexpr int Descent = UnitsPerPixel;
// 1 Jan 2026 in seconds since 1 Jan 1904: a fixed stamp keeps the build reproducible.
constexpr uint64_t FontDate = 44561ull * 86400ull;

// Clockwise in y-up coordinates, as TrueType wants filled contours.
std::vector<std::pair<int, int>> Clockwise(const TRect& r) {
  return {{r.X0, r.Y0}, {r.X0, r.Y1}, {r.X1, r.Y1}, {r.X1, r.Y0}};
}

TOutline OutlineOf(const std::array<uint8_t, 8>& rows) {
  std::vector<TRect> rects;
  for (int row = 0; row < 8; ++row) {
    const int y0 = (6 - row) * UnitsPerPixel;
    for (int col = 0; col < 8;) {
      if (!(rows[row] & (0x80 >> col))) {
        ++col;
        continue;
      }
      int end = col;
      while (end < 8 && (rows[row] & (0x80 >> end))) ++end;
      rects.push_back({col * UnitsPerPixel, y0, end * UnitsPerPixel, y0 + UnitsPerPixel});
      col = end;
    }
  }
  TOutline o;
  if (rects.empty()) return o;
  o.XMin = o.YMin = 1 << 20;
  o.XMax = o.YMax = -(1 << 20);
  for (const auto& r : rects) {
    o.Contours.push_back(Clockwise(r));
    o.XMin = std::min(o.XMin, r.X0);
    o.YMin = std::min(o.YMin, r.Y0);
    o.XMax = std::max(o.XMax, r.X1);
    o.YMax = std::max(o.YMax, r.Y1);
  }
  return o;
}

TOutline NotDefOutline() {
  const int p = UnitsPerPixel;
  TOutline o;
  o.Contours.push_back(Clockwise({p, 0, 6 * p, 6 * p}));
  auto inner = Clockwise({2 * p, p, 5 * p, 5 * p});
  std::reverse(inner.begin(), inner.end());  // counter-clockwise cuts the hole
  o.Contours.push_back(inner);
  o.XMin = p;
  o.YMin = 0;
  o.XMax = 6 * p;
  o.YMax = 6 * p;
  return o;
}

std::vector<uint8_t> GlyphData(const TOutline& o) {
  TBytes b;
  if (o.Contours.empty()) return b.Data;
  b.I16(static_cast<int>(o.Contours.size()));
  b.I16(o.XMin);
  b.I16(o.YMin);
  b.I16(o.XMax);
  b.I16(o.YMax);
  int last = -1;
  for (const auto& c : o.Contours) {
    last += static_cast<int>(c.size());
    b.U16(static_cast<uint32_t>(last));
  }
  b.U16(0);  // no instructions
  // Flag 1 alone: an on-curve point whose x and y are 16-bit deltas.
  for (int i = 0; i < o.Points(); ++i) b.U8(1);
  int prev = 0;
  for (const auto& c : o.Contours)
    for (const auto& [x, y] : c) {
      b.I16(x - prev);
      prev = x;
    }
  prev = 0;
  for (const auto& c : o.Contours)
    for (const auto& [x, y] : c) {
      b.I16(y - prev);
      prev = y;
    }
  b.Align4();
  return b.Data;
}

struct TFontData {
  std::vector<TOutline> Outlines;    // glyph order
  std::vector<uint32_t> CodePoints;  // CodePoints[i] maps to glyph i + 1
};

std::vector<uint8_t> Cmap(const std::vector<uint32_t>& codePoints) {
  // Runs of consecutive code points become one segment each, mapped by idDelta.
  struct TSeg {
    uint32_t Start, End;
    int Delta;
  };
  std::vector<TSeg> segs;
  for (std::size_t i = 0; i < codePoints.size(); ++i) {
    const int glyph = static_cast<int>(i) + 1;
    if (!segs.empty() && segs.back().End + 1 == codePoints[i] &&
        static_cast<int>(codePoints[i]) + segs.back().Delta == glyph) {
      segs.back().End = codePoints[i];
    } else {
      segs.push_back({codePoints[i], codePoints[i], glyph - static_cast<int>(codePoints[i])});
    }
  }
  segs.push_back({0xFFFF, 0xFFFF, 1});
  const uint32_t segCount = static_cast<uint32_t>(segs.size());
  uint32_t pow2 = 1, log2 = 0;
  while (pow2 * 2 <= segCount) {
    pow2 *= 2;
    ++log2;
  }
  TBytes sub;
  sub.U16(4);
  sub.U16(16 + segCount * 8);
  sub.U16(0);
  sub.U16(segCount * 2);
  sub.U16(pow2 * 2);
  sub.U16(log2);
  sub.U16(segCount * 2 - pow2 * 2);
  for (const auto& s : segs) sub.U16(s.End);
  sub.U16(0);
  for (const auto& s : segs) sub.U16(s.Start);
  for (const auto& s : segs) sub.I16(s.Delta);
  for (std::size_t i = 0; i < segs.size(); ++i) sub.U16(0);
  TBytes b;
  b.U16(0);
  b.U16(2);
  b.U16(0);
  b.U16(3);
  b.U32(20);  // Unicode BMP
  b.U16(3);
  b.U16(1);
  b.U32(20);  // Windows Unicode BMP, the same subtable
  b.Append(sub.Data);
  return b.Data;
}

std::vector<uint8_t> Name(const TFontNames& names) {
  const std::map<int, std::string> strings = {
      {0, names.Copyright}, {1, names.Family},  {2, "Regular"},   {3, names.Family + " " + names.Version},
      {4, names.Family},    {5, names.Version}, {6, names.Family}};
  TBytes storage;
  TBytes b;
  b.U16(0);
  b.U16(static_cast<uint32_t>(strings.size()));
  b.U16(6 + 12 * static_cast<uint32_t>(strings.size()));
  for (const auto& [id, text] : strings) {
    b.U16(3);
    b.U16(1);
    b.U16(0x409);
    b.U16(static_cast<uint32_t>(id));
    b.U16(static_cast<uint32_t>(text.size() * 2));
    b.U16(static_cast<uint32_t>(storage.Data.size()));
    for (char c : text) storage.U16(static_cast<uint8_t>(c));  // ASCII into UTF-16BE
  }
  b.Append(storage.Data);
  return b.Data;
}

std::vector<uint8_t> Head(const TFontData& f) {
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  for (const auto& o : f.Outlines) {
    if (o.Contours.empty()) continue;
    xMin = std::min(xMin, o.XMin);
    yMin = std::min(yMin, o.YMin);
    xMax = std::max(xMax, o.XMax);
    yMax = std::max(yMax, o.YMax);
  }
  TBytes b;
  b.U32(0x00010000);
  b.U32(0x00010000);
  b.U32(0);  // checkSumAdjustment, set once the whole file exists
  b.U32(0x5F0F3CF5);
  b.U16(0x000B);  // baseline at y 0, left side bearing at x 0, integer scaling
  b.U16(UnitsPerEm);
  b.U64(FontDate);
  b.U64(FontDate);
  b.I16(xMin);
  b.I16(yMin);
  b.I16(xMax);
  b.I16(yMax);
  b.U16(0);
  b.U16(8);
  b.I16(2);
  b.I16(1);  // long loca offsets
  b.I16(0);
  return b.Data;
}

std::vector<uint8_t> Hhea(const TFontData& f) {
  int minLsb = UnitsPerEm, minRsb = UnitsPerEm, maxExtent = 0;
  for (const auto& o : f.Outlines) {
    if (o.Contours.empty()) continue;
    minLsb = std::min(minLsb, o.XMin);
    minRsb = std::min(minRsb, UnitsPerEm - o.XMax);
    maxExtent = std::max(maxExtent, o.XMax);
  }
  TBytes b;
  b.U32(0x00010000);
  b.I16(Ascent);
  b.I16(-Descent);
  b.I16(0);
  b.U16(UnitsPerEm);
  b.I16(minLsb);
  b.I16(minRsb);
  b.I16(maxExtent);
  b.I16(1);
  b.I16(0);
  b.I16(0);
  for (int i = 0; i < 4; ++i) b.I16(0);
  b.I16(0);
  b.U16(static_cast<uint32_t>(f.Outlines.size()));
  return b.Data;
}

std::vector<uint8_t> Maxp(const TFontData& f) {
  int maxPoints = 0, maxContours = 0;
  for (const auto& o : f.Outlines) {
    maxPoints = std::max(maxPoints, o.Points());
    maxContours = std::max(maxContours, static_cast<int>(o.Contours.size()));
  }
  TBytes b;
  b.U32(0x00010000);
  b.U16(static_cast<uint32_t>(f.Outlines.size()));
  b.U16(static_cast<uint32_t>(maxPoints));
  b.U16(static_cast<uint32_t>(maxContours));
  b.U16(0);
  b.U16(0);
  b.U16(2);
  for (int i = 0; i < 8; ++i) b.U16(0);
  return b.Data;
}

std::vector<uint8_t> Os2(const TFontData& f) {
  TBytes b;
  b.U16(4);
  b.I16(UnitsPerEm);
  b.U16(400);
  b.U16(5);
  b.U16(0);
  b.I16(512);
  b.I16(512);
  b.I16(0);
  b.I16(128);  // subscript
  b.I16(512);
  b.I16(512);
  b.I16(0);
  b.I16(384);  // superscript
  b.I16(UnitsPerPixel);
  b.I16(3 * UnitsPerPixel);  // strikeout
  b.I16(0);
  const uint8_t panose[10] = {2, 0, 5, 9, 0, 0, 0, 0, 0, 0};  // Latin text, monospaced
  for (uint8_t p : panose) b.U8(p);
  b.U32(3);
  b.U32(0);
  b.U32(0);
  b.U32(0);  // Basic Latin, Latin-1 Supplement
  b.Tag("TSSL");
  b.U16(0x40);  // regular
  b.U16(f.CodePoints.empty() ? 0 : f.CodePoints.front());
  b.U16(f.CodePoints.empty() ? 0 : f.CodePoints.back());
  b.I16(Ascent);
  b.I16(-Descent);
  b.I16(0);
  b.U16(Ascent);
  b.U16(Descent);
  b.U32(1);
  b.U32(0);  // Latin 1 code page
  b.I16(5 * UnitsPerPixel);
  b.I16(6 * UnitsPerPixel);
  b.U16(0);
  b.U16(32);
  b.U16(1);
  return b.Data;
}

std::vector<uint8_t> Post() {
  TBytes b;
  b.U32(0x00030000);  // no glyph names
  b.U32(0);
  b.I16(-UnitsPerPixel / 2);
  b.I16(UnitsPerPixel / 2);
  b.U32(1);  // fixed pitch
  for (int i = 0; i < 4; ++i) b.U32(0);
  return b.Data;
}

uint32_t CheckSum(const std::vector<uint8_t>& data, std::size_t from, std::size_t length) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < length ? data[from + i + k] : 0u);
    sum += word;
  }
  return sum;
}

std::vector<uint8_t> Assemble(const std::map<std::string, std::vector<uint8_t>>& tables) {
  const uint32_t count = static_cast<uint32_t>(tables.size());
  uint32_t pow2 = 1, log2 = 0;
  while (pow2 * 2 <= count) {
    pow2 *= 2;
    ++log2;
  }
  TBytes font;
  font.U32(0x00010000);
  font.U16(count);
  font.U16(pow2 * 16);
  font.U16(log2);
  font.U16(count * 16 - pow2 * 16);
  // std::map orders the tags byte-wise, the order the directory needs.
  std::size_t offset = 12 + 16 * tables.size();
  std::size_t headAt = 0;
  for (const auto& [tag, data] : tables) {
    font.Tag(tag.c_str());
    font.U32(CheckSum(data, 0, data.size()));
    font.U32(static_cast<uint32_t>(offset));
    font.U32(static_cast<uint32_t>(data.size()));
    if (tag == "head") headAt = offset;
    offset += (data.size() + 3) & ~std::size_t{3};
  }
  for (const auto& [tag, data] : tables) {
    font.Append(data);
    font.Align4();
  }
  font.PutU32At(headAt + 8, 0xB1B0AFBAu - CheckSum(font.Data, 0, font.Data.size()));
  return font.Data;
}

}  // namespace

std::vector<uint8_t> BuildTrueType(const std::vector<TGlyph>& glyphs, const TFontNames& names) {
  std::vector<TGlyph> sorted = glyphs;
  std::sort(sorted.begin(), sorted.end(), [](const TGlyph& a, const TGlyph& b) { return a.CodePoint < b.CodePoint; });
  TFontData f;
  f.Outlines.push_back(NotDefOutline());
  for (const auto& g : sorted) {
    f.Outlines.push_back(OutlineOf(g.Rows));
    f.CodePoints.push_back(g.CodePoint);
  }
  TBytes glyf, loca, hmtx;
  for (const auto& o : f.Outlines) {
    loca.U32(static_cast<uint32_t>(glyf.Data.size()));
    glyf.Append(GlyphData(o));
    hmtx.U16(UnitsPerEm);
    hmtx.I16(o.Contours.empty() ? 0 : o.XMin);
  }
  loca.U32(static_cast<uint32_t>(glyf.Data.size()));
  std::map<std::string, std::vector<uint8_t>> tables = {
      {"OS/2", Os2(f)},    {"cmap", Cmap(f.CodePoints)}, {"glyf", glyf.Data}, {"head", Head(f)},     {"hhea", Hhea(f)},
      {"hmtx", hmtx.Data}, {"loca", loca.Data},          {"maxp", Maxp(f)},   {"name", Name(names)}, {"post", Post()}};
  return Assemble(tables);
}

}  // namespace tessel::zxfont
