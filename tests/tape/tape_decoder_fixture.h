#pragma once
// Reads a tape-signal WAV back the way a Spectrum does: by the time between edges.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessel::test {

struct TDecodedBlock {
  std::vector<uint8_t> Bytes;  // flag, data, checksum as they came off the signal
  int LeftoverBits = 0;        // bits after the last whole byte: a block cut short
  bool ChecksumOk() const;
};

struct TDecodedWav {
  uint16_t Channels = 0;
  uint32_t SampleRate = 0;
  uint16_t BitsPerSample = 0;
  std::vector<TDecodedBlock> Blocks;
  std::string Error;  // empty when the container itself was sound
};

// Thresholds channel 0 at the midpoint, measures each run between two edges
// (a run with no edge after it is never measured), then finds a pilot tone of
// at least 256 halves, the two sync halves and the bit cycles that follow.
TDecodedWav DecodeWav(std::span<const uint8_t> wav);

}  // namespace tessel::test
