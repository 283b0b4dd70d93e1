#pragma once
// A RIFF/WAVE (PCM) file built in memory: a 44-byte header, then the samples.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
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
  // A streamed file instead checks that it holds what it promised and sends the rest.
  void Close();

  // From here on the file goes to `sink` as it is made, a piece of about
  // `chunk` bytes at a time, instead of being kept whole. What has gone cannot
  // be written again, so the header promises `dataBytes` of samples and goes
  // first; Close throws std::logic_error if they were not exactly that many.
  // Only the header may have been written before.
  using TSink = std::function<void(std::span<const uint8_t>)>;
  void StreamTo(TSink sink, uint64_t dataBytes, std::size_t chunk = 64 * 1024);

  // The stream: writes go to the position and extend the buffer.
  void Write(std::span<const uint8_t> bytes);
  void WriteFill(uint8_t value, std::size_t count);
  // `count` copies of `frame` back to back: a run of one multi-byte sample.
  void WriteRepeat(std::span<const uint8_t> frame, std::size_t count);
  // Room for a file of `bytes` in all, so a long signal is not copied as it grows.
  void Reserve(std::size_t bytes);
  uint64_t Position() const { return vPosition; }
  // A streamed file cannot go back to what it has sent.
  void Seek(uint64_t position);
  uint64_t Size() const { return vSent + vBytes.size(); }
  // The whole file, or of a streamed one what has not been sent yet.
  const std::vector<uint8_t>& Bytes() const { return vBytes; }

  // Writes the whole image beside the target and renames it into place, so a
  // failed save never leaves a half-written file. Throws EInOutError.
  void SaveToFile(const std::filesystem::path& fileName) const;

 protected:
  // Makes room for `count` bytes at the position, moves past them and returns where they go.
  uint8_t* Extend(std::size_t count);

 private:
  void Send();

  std::vector<uint8_t> vBytes;
  uint64_t vPosition = 0;
  TSink vSink;
  std::size_t vChunk = 0;
  uint64_t vSent = 0;  // bytes before vBytes, already with the sink
  uint64_t vPromised = 0;
};

}  // namespace tessel
