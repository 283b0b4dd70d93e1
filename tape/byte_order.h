#pragma once
// Little-endian words, the XOR checksum and Latin-1 text: the encodings of tape and WAV files.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace tessel {

inline uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t ReadLE24(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

inline uint32_t ReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void WriteLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// XOR of a run of bytes, eight at a time: the checksum pass is the hot loop of
// parsing a large tape, and a byte-wise loop runs at a fraction of memory speed.
inline uint8_t XorBytes(std::span<const uint8_t> bytes) {
  const uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  uint64_t wide = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    wide ^= word;
  }
  wide ^= wide >> 32;
  wide ^= wide >> 16;
  wide ^= wide >> 8;
  auto x = static_cast<uint8_t>(wide);
  for (; i < n; ++i) x ^= p[i];
  return x;
}

// Latin-1 maps every byte to the code point of the same number, so a byte
// above 127 becomes a two-byte UTF-8 sequence.
inline void AppendLatin1(std::string& text, uint8_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tessel
