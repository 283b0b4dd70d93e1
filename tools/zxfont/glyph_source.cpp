#include "glyph_source.h"

#include <cctype>
#include <set>

namespace tessel::zxfont {

namespace {

[[noreturn]] void Fail(int lineNo, const std::string& what) {
  throw EGlyphSourceError("line " + std::to_string(lineNo) + ": " + what);
}

bool IsComment(const std::string& line) { return line.empty() || line == "#" || line.rfind("# ", 0) == 0; }

uint32_t ParseCodePoint(const std::string& line, int lineNo) {
  if (line.rfind("U+", 0) != 0) Fail(lineNo, "expected a U+XXXX line");
  std::size_t end = 2;
  while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
  if (end == 2 || end > 8) Fail(lineNo, "bad code point");
  uint32_t cp = static_cast<uint32_t>(std::stoul(line.substr(2, end - 2), nullptr, 16));
  if (cp > 0xFFFF) Fail(lineNo, "code point outside the basic plane");
  return cp;
}

uint8_t ParseRow(const std::string& line, int lineNo) {
  if (line.size() != 8) Fail(lineNo, "a glyph row has 8 cells");
  uint8_t bits = 0;
  for (char c : line) {
    if (c != '#' && c != '.') Fail(lineNo, "a glyph row holds only '#' and '.'");
    bits = static_cast<uint8_t>((bits << 1) | (c == '#' ? 1 : 0));
  }
  return bits;
}

}  // namespace

std::vector<TGlyph> ReadGlyphSource(std::istream& in) {
  std::vector<TGlyph> glyphs;
  std::set<uint32_t> seen;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsComment(line)) continue;
    TGlyph g;
    const int start = lineNo;
    g.CodePoint = ParseCodePoint(line, lineNo);
    if (!seen.insert(g.CodePoint).second) Fail(lineNo, "code point drawn twice");
    for (auto& row : g.Rows) {
      if (!std::getline(in, line)) Fail(start, "glyph cut short");
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      row = ParseRow(line, lineNo);
    }
    glyphs.push_back(g);
  }
  return glyphs;
}

}  // namespace tessel::zxfont
