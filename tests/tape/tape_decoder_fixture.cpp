#include "tape_decoder_fixture.h"

namespace tessel::test {

namespace {

uint32_t Le(std::span<const uint8_t> b, std::size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

struct TRun {
  bool High;
  double Us;
};

// Runs closed by an edge; the run still open at the end of the data is left out.
std::vector<TRun> Runs(std::span<const uint8_t> samples, const TDecodedWav& fmt) {
  const std::size_t frame = fmt.Channels * fmt.BitsPerSample / 8;
  auto high = [&](std::size_t i) {
    const std::size_t at = i * frame;
    if (fmt.BitsPerSample == 8) return samples[at] > 128;
    return static_cast<int16_t>(samples[at] | (samples[at + 1] << 8)) > 0;
  };
  std::vector<TRun> runs;
  const std::size_t count = samples.size() / frame;
  std::size_t start = 0;
  for (std::size_t i = 1; i < count; ++i) {
    if (high(i) != high(start)) {
      runs.push_back({high(start), (i - start) * 1e6 / fmt.SampleRate});
      start = i;
    }
  }
  return runs;
}

bool IsPilot(const TRun& r) { return r.Us >= 560 && r.Us <= 720; }
bool IsSync(const TRun& r) { return r.Us < 320; }
bool IsBitHalf(const TRun& r) { return r.Us >= 150 && r.Us < 560; }
bool IsOneHalf(const TRun& r) { return r.Us > 367; }  // between 245 and 490 µs

std::vector<TDecodedBlock> Blocks(const std::vector<TRun>& runs) {
  std::vector<TDecodedBlock> blocks;
  std::size_t i = 0;
  while (i < runs.size()) {
    std::size_t pilot = 0;
    while (i < runs.size() && IsPilot(runs[i])) ++pilot, ++i;
    if (pilot < 256 || i + 1 >= runs.size()) {
      i += pilot == 0 ? 1 : 0;
      continue;
    }
    if (!(runs[i].High && IsSync(runs[i]) && !runs[i + 1].High && IsSync(runs[i + 1]))) continue;
    i += 2;
    TDecodedBlock block;
    int bits = 0;
    uint8_t byte = 0;
    // A bit is a high half and a low half of the same kind; anything else
    // (the 1 ms tail, silence, the next pilot) ends the block.
    while (i + 1 < runs.size() && runs[i].High && !runs[i + 1].High && IsBitHalf(runs[i]) && IsBitHalf(runs[i + 1]) &&
           IsOneHalf(runs[i]) == IsOneHalf(runs[i + 1])) {
      byte = static_cast<uint8_t>((byte << 1) | (IsOneHalf(runs[i]) ? 1 : 0));
      if (++bits == 8) {
        block.Bytes.push_back(byte);
        bits = 0;
      }
      i += 2;
    }
    block.LeftoverBits = bits;
    blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace

bool TDecodedBlock::ChecksumOk() const {
  if (Bytes.size() < 2 || LeftoverBits != 0) return false;
  uint8_t x = 0;
  for (std::size_t i = 0; i + 1 < Bytes.size(); ++i) x ^= Bytes[i];
  return x == Bytes.back();
}

TDecodedWav DecodeWav(std::span<const uint8_t> wav) {
  TDecodedWav out;
  if (wav.size() < 44 || Le(wav, 0, 4) != 0x46464952 || Le(wav, 8, 4) != 0x45564157) {
    out.Error = "not a RIFF/WAVE file";
    return out;
  }
  out.Channels = static_cast<uint16_t>(Le(wav, 22, 2));
  out.SampleRate = Le(wav, 24, 4);
  out.BitsPerSample = static_cast<uint16_t>(Le(wav, 34, 2));
  const uint32_t dataSize = Le(wav, 40, 4);
  if (Le(wav, 4, 4) != wav.size() - 8 || dataSize != wav.size() - 44) {
    out.Error = "chunk sizes do not match the file";
    return out;
  }
  if ((out.BitsPerSample != 8 && out.BitsPerSample != 16) || out.Channels == 0) {
    out.Error = "unsupported sample format";
    return out;
  }
  out.Blocks = Blocks(Runs(wav.subspan(44), out));
  return out;
}

}  // namespace tessel::test
