#include "cli/text_encoding.h"

#include <cstdio>

#include "tape/byte_order.h"

namespace tessel {
namespace {

// Decodes one UTF-8 sequence at text[pos]; none for a malformed, overlong or surrogate one.
std::optional<uint32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
  auto lead = uint8_t(text[pos]);
  int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || pos + std::size_t(extra) >= text.size()) return std::nullopt;
  uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    auto b = uint8_t(text[pos + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (b & 0x3F);
  }
  static constexpr uint32_t MinCode[] = {0, 0x80, 0x800, 0x10000};
  if (code < MinCode[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  pos += std::size_t(extra) + 1;
  return code;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (!DecodeUtf8(text, pos)) return false;
  return true;
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) hex += {Digits[uint8_t(c) >> 4], Digits[uint8_t(c) & 15]};
  return hex;
}

std::string FileNameToUtf8(std::string_view name) {
  if (IsValidUtf8(name)) return std::string(name);
  std::string out;
  for (char c : name) AppendLatin1(out, uint8_t(c));
  return out;
}

std::optional<std::vector<uint8_t>> Utf8ToLatin1(std::string_view text) {
  std::vector<uint8_t> out;
  for (std::size_t pos = 0; pos < text.size();) {
    auto code = DecodeUtf8(text, pos);
    if (!code || *code > 0xFF) return std::nullopt;
    out.push_back(uint8_t(*code));
  }
  return out;
}

std::string PrintableText(std::string_view utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::size_t start = pos;
    auto code = DecodeUtf8(utf8, pos);
    if (!code) {
      code = uint8_t(utf8[pos]);
      ++pos;
    } else if (*code >= 0x20 && *code != 0x7F && !(*code >= 0x80 && *code < 0xA0)) {
      out.append(utf8.substr(start, pos - start));
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(*code));
    out += hex;
  }
  return out;
}

std::string ShownPath(std::string_view name) { return PrintableText(FileNameToUtf8(name)); }

}  // namespace tessel
