#pragma once
// The text encodings a JSON document is read from and written in. Texts inside
// the program are UTF-8; None stands for the default, UTF-8.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel {

enum class TJSONEncoding { None, UTF8, UTF16LE, UTF16BE, Latin1 };

// Bytes in Encoding to UTF-8. UTF-8 passes through unchecked (the reader
// validates it); UTF-16 with an odd length or a broken surrogate pair gives
// nothing. No byte-order mark is removed.
std::optional<std::string> DecodeJSONText(std::span<const uint8_t> bytes, TJSONEncoding encoding);

// UTF-8 Text to bytes in Encoding, without a byte-order mark. A character that
// Latin-1 cannot hold becomes "?".
std::vector<uint8_t> EncodeJSONText(const std::string& text, TJSONEncoding encoding);

// The code point at Pos of UTF-8 Text, advancing Pos; a byte that starts no
// valid sequence stands for itself, as Latin-1 reads it.
char32_t NextCodePoint(const std::string& text, size_t& pos);

}  // namespace tessel
