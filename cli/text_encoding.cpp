#include "cli/text_encoding.h"

#include <cstdio>

#include "tape/byte_order.h"

namespace tessel {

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
