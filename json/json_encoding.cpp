#include "json/json_encoding.h"

#include "foundation/text_funcs.h"

namespace tessel {

namespace {

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::optional<std::string> DecodeUTF16(std::span<const uint8_t> bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  auto unitAt = [&](size_t i) -> char32_t {
    return bigEndian ? char32_t(bytes[i] << 8 | bytes[i + 1]) : char32_t(bytes[i + 1] << 8 | bytes[i]);
  };
  std::string text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t unit = unitAt(i);
    if (IsLowSurrogate(unit)) return std::nullopt;
    if (IsHighSurrogate(unit)) {
      if (i + 3 >= bytes.size()) return std::nullopt;
      const char32_t low = unitAt(i + 2);
      if (!IsLowSurrogate(low)) return std::nullopt;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(text, unit);
  }
  return text;
}

void AppendUTF16(std::vector<uint8_t>& out, char32_t unit, bool bigEndian) {
  const auto high = uint8_t(unit >> 8), low = uint8_t(unit & 0xFF);
  out.push_back(bigEndian ? high : low);
  out.push_back(bigEndian ? low : high);
}

}  // namespace

char32_t NextCodePoint(const std::string& text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  const size_t extra = (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 0;
  if (lead < 0x80 || extra == 0 || pos + extra >= text.size()) {
    ++pos;
    return lead;
  }
  char32_t cp = lead & (0x3F >> extra);
  for (size_t i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return lead;
    }
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // Overlong forms and surrogates are no characters; read their lead byte alone.
  static constexpr char32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < Smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return lead;
  }
  pos += extra + 1;
  return cp;
}

std::optional<std::string> DecodeJSONText(std::span<const uint8_t> bytes, TJSONEncoding encoding) {
  switch (encoding) {
    case TJSONEncoding::UTF16LE:
      return DecodeUTF16(bytes, false);
    case TJSONEncoding::UTF16BE:
      return DecodeUTF16(bytes, true);
    case TJSONEncoding::Latin1: {
      std::string text;
      text.reserve(bytes.size());
      for (const uint8_t b : bytes) AppendUtf8(text, b);
      return text;
    }
    case TJSONEncoding::None:
    case TJSONEncoding::UTF8:
      break;
  }
  return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> EncodeJSONText(const std::string& text, TJSONEncoding encoding) {
  if (encoding == TJSONEncoding::None || encoding == TJSONEncoding::UTF8)
    return std::vector<uint8_t>(text.begin(), text.end());
  std::vector<uint8_t> bytes;
  bytes.reserve(encoding == TJSONEncoding::Latin1 ? text.size() : text.size() * 2);
  for (size_t pos = 0; pos < text.size();) {
    const char32_t cp = NextCodePoint(text, pos);
    if (encoding == TJSONEncoding::Latin1) {
      bytes.push_back(cp < 0x100 ? uint8_t(cp) : uint8_t('?'));
      continue;
    }
    const bool bigEndian = encoding == TJSONEncoding::UTF16BE;
    if (cp < 0x10000) {
      AppendUTF16(bytes, cp, bigEndian);
    } else {
      AppendUTF16(bytes, 0xD800 + ((cp - 0x10000) >> 10), bigEndian);
      AppendUTF16(bytes, 0xDC00 + ((cp - 0x10000) & 0x3FF), bigEndian);
    }
  }
  return bytes;
}

}  // namespace tessel
