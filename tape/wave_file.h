#pragma once
// A RIFF/WAVE (PCM) file built in memory: a 44-byte header, then the samples.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tessel {

class TWaveFile {
 public:
#pragma pack(push, 1)
  struct THeader {
    std::array<char, 4> RIFF{};
    uint32_t FileSize = 0;
    std::array<char, 4> WAVE{};
    std::array<char, 4> FMT{};
    uint32_t Length = 0;
    uint16_t Format = 0;
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint32_t BytesPerSample = 0;  // the byte rate per second, as the format defines this position
    uint16_t SampleSize = 0;      // bytes per sample frame
    uint16_t BitsPerSample = 0;
    std::array<char, 4> DATA{};
    uint32_t DataSize = 0;
  };
#pragma pack(pop)
  static_assert(sizeof(THeader) == 44);

  TWaveFile(uint8_t bitsPerSample, uint16_t hz, uint8_t channels);
  virtual ~TWaveFile() = default;
  TWaveFile(const TWaveFile&) = default;
  TWaveFile(TWaveFile&&) noexcept = default;
  TWaveFile& operator=(const TWaveFile&) = default;
  TWaveFile& operator=(TWaveFile&&) noexcept = default;

  THeader Header;

  // Writes the sizes into the header; further appends and another Close stay consistent.
  void Close();

  // The stream: writes go to the position and extend the buffer.
  void Write(std::span<const uint8_t> bytes);
  void WriteFill(uint8_t value, std::size_t count);
  // `count` copies of `frame` back to back: a run of one multi-byte sample.
  void WriteRepeat(std::span<const uint8_t> frame, std::size_t count);
  // Room for a file of `bytes` in all, so a long signal is not copied as it grows.
  void Reserve(std::size_t bytes);
  uint64_t Position() const { return vPosition; }
  void Seek(uint64_t position) { vPosition = position; }
  uint64_t Size() const { return vBytes.size(); }
  const std::vector<uint8_t>& Bytes() const { return vBytes; }

  // Writes the whole image beside the target and renames it into place, so a
  // failed save never leaves a half-written file. Throws EInOutError.
  void SaveToFile(const std::filesystem::path& fileName) const;

 protected:
  // Makes room for `count` bytes at the position, moves past them and returns where they go.
  uint8_t* Extend(std::size_t count);

 private:
  std::vector<uint8_t> vBytes;
  uint64_t vPosition = 0;
};

}  // namespace tessel
