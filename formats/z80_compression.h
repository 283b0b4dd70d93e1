#pragma once
// The run-length scheme of .z80 snapshots: ED ED nn bb stands for nn copies of bb.

#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

struct TZ80Unpacked {
  std::vector<uint8_t> Bytes;
  std::size_t Used = 0;    // input bytes consumed, an end marker included
  bool EndMarker = false;  // the data ended at 00 ED ED 00
};

// Expands `packed` into exactly `size` bytes. With `endMarker` (version 1) the
// data ends at 00 ED ED 00 or where the output is full; without it every input
// byte must be used. Throws EInOutError naming the offset (packed starts at
// file offset `origin`) when the data runs short or long.
TZ80Unpacked UnpackZ80(std::span<const uint8_t> packed, std::size_t size, bool endMarker, std::size_t origin);

// Runs of five or more equal bytes, and of two or more ED bytes, become
// ED ED nn bb; a byte right after a single ED is never the start of a run, so
// that ED followed by ED ED nn bb cannot be misread.
std::vector<uint8_t> PackZ80(std::span<const uint8_t> bytes);

inline constexpr uint8_t Z80EndMarker[4] = {0x00, 0xED, 0xED, 0x00};

}  // namespace tessel
