#pragma once
// +3DOS files: a 128-byte header ("PLUS3DOS", a checksum, the BASIC header of
// the file) before the data. A screen file is CODE of 6912 bytes at 16384.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessel {

inline constexpr std::size_t Plus3HeaderSize = 128;

struct TPlus3Header {
  uint8_t Issue = 0;
  uint8_t Version = 0;
  uint32_t FileLength = 0;  // the whole file, header included
  uint8_t Type = 0;         // 0 program, 1 number array, 2 character array, 3 code
  uint16_t DataLength = 0;
  uint16_t Param1 = 0;  // the load address of CODE
  uint16_t Param2 = 0;
  uint8_t Checksum = 0;

  // CODE of 6912 bytes at 16384.
  bool IsScreen() const;
  // Why the header describes no screen, e.g. "it describes a program"; empty for a screen.
  std::string NotAScreen() const;
};

// "PLUS3DOS" opens the file.
bool StartsWithPlus3Signature(std::span<const uint8_t> bytes);

// Checks the signature, the soft end-of-file byte and the checksum (byte 127 is
// the sum of bytes 0-126 mod 256). Throws EInOutError naming the offset.
TPlus3Header ReadPlus3Header(std::span<const uint8_t> file);

// The file with its screen replaced and the header kept, so its checksum stays
// right. Throws EInOutError when the file is no longer a +3DOS screen file of
// 128 + 6912 bytes or more.
std::vector<uint8_t> WithPlus3Screen(std::span<const uint8_t> file, std::span<const uint8_t> screen);

}  // namespace tessel
