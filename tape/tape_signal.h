#pragma once
// The tape signal a Spectrum loads: standard ROM timing turned into samples.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "tape/wave_file.h"

namespace tessel {

class TWaveAudio : public TWaveFile {
 public:
#pragma pack(push, 1)
  struct THeader {
    uint8_t BlockType = 0;
    std::array<uint8_t, 10> Name{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    uint16_t Length = 0;
    uint16_t StartAddr = 0;  // LINE for a program; its low byte is VarName for an array
    uint16_t ProgramLength = 0;
  };
#pragma pack(pop)
  static_assert(sizeof(THeader) == 17);

  using TWaveFile::TWaveFile;

  void Add(uint32_t us);                             // one full cycle, us high then us low
  void Add(bool bit);                                // 1710 or 855 T-states a half
  void AddT(uint32_t states);                        // one full cycle of `states` a half
  void AddT(uint32_t onStates, uint32_t offStates);  // a high part, then a low part
  void AddByte(uint8_t b);
  void AddLeader(uint32_t ms);
  void AddSilence(uint32_t ms);
  void Add(uint8_t blockType, std::span<const uint8_t> data);
  void Add(const THeader& h);
  // The 17 bytes a header block carries, words little-endian as on tape.
  static std::array<uint8_t, sizeof(THeader)> HeaderBytes(const THeader& h);
  // The closing edge after a block: a 1 ms high half-pulse, so the ROM can time the last bit.
  void AddTail();

  uint32_t us() const { return Length; }

  std::unique_ptr<std::map<uint32_t, uint32_t>> Pulses;  // cycle half in µs -> samples
  uint32_t Length = 0;                                   // µs of everything added

 private:
  enum class TLevel { High, Low, Silence };
  void WriteLevel(TLevel which, uint32_t samples);
  uint32_t CycleSamples(uint32_t us);  // through the Pulses cache
  std::size_t CycleBytes(uint32_t samples) const;
  void FillCycle(uint8_t* at, uint32_t samples) const;

  std::array<std::vector<uint8_t>, 256> vBytePatterns;  // the samples of each byte value, made on first use
  uint32_t UsToSamples(uint32_t us) const;
};

// The samples one half-pulse of each kind lasts at Hz, rounded exactly as
// TWaveAudio rounds the halves it writes.
struct TPulseSamples {
  uint32_t Pilot = 0, SyncHigh = 0, SyncLow = 0, Zero = 0, One = 0, Tail = 0;
};
TPulseSamples PulseSamples(uint32_t hz);
uint32_t LeaderCycles(uint32_t ms);  // the full pilot cycles of AddLeader(ms)

// The samples (frames) each piece of the signal takes at Hz, counted without
// making them: what a signal will last before it is built. They agree with the
// pieces TWaveAudio writes to the sample.
uint64_t LeaderSamples(uint32_t ms, uint32_t hz);   // AddLeader
uint64_t ByteSamples(uint8_t b, uint32_t hz);       // AddByte
uint64_t TailSamples(uint32_t hz);                  // AddTail
uint64_t SilenceSamples(uint32_t ms, uint32_t hz);  // AddSilence

}  // namespace tessel
