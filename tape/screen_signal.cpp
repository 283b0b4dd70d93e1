#include "tape/screen_signal.h"

#include <algorithm>

namespace tessel {

namespace {

constexpr uint16_t ScreenBytes = 6912;
constexpr uint16_t ScreenAddress = 16384;
constexpr uint8_t CodeType = 3;
constexpr uint8_t DataFlag = 255;

}  // namespace

TWaveAudio ScreenSignal(std::span<const uint8_t> data, const TSpeccyName& name, uint8_t bitsPerSample,
                        uint16_t hz) {
  TWaveAudio audio(bitsPerSample, hz, 1);
  TWaveAudio::THeader header;
  header.BlockType = CodeType;
  header.Name = name;
  header.Length = ScreenBytes;
  header.StartAddr = ScreenAddress;
  // The header promises 6912 bytes, and the ROM takes the byte after them as
  // the checksum: a longer screen file sends only its screen.
  const auto screen = data.first(std::min<std::size_t>(data.size(), ScreenBytes));

  audio.AddLeader(5000);
  audio.Add(header);
  audio.AddTail();
  audio.AddSilence(1000);
  audio.AddLeader(2000);
  audio.Add(DataFlag, screen);
  audio.AddTail();
  audio.AddSilence(1000);
  audio.Close();
  return audio;
}

}  // namespace tessel
