// The WAV reader the tests use to check the tape signal (tests/tape). On any
// bytes it must not crash; and a block that the signal generator writes, at
// any of the rates and sample sizes the program offers, reads back exactly:
// flag, data, checksum, nothing cut short.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tape/tape_decoder_fixture.h"
#include "tape/tape_signal.h"

using namespace tessel;

namespace {

void RoundTrip(std::span<const uint8_t> input) {
  static constexpr uint16_t Rates[] = {22050, 44100, 48000, 32000};
  const uint8_t choice = input[0];
  const uint8_t flag = input[1];
  const std::span<const uint8_t> payload = input.subspan(2, std::min<std::size_t>(input.size() - 2, 64));
  TWaveAudio signal(choice & 1 ? 8 : 16, Rates[(choice >> 1) & 3], 1);
  signal.AddLeader(200);  // the reader wants 256 pilot halves: 159 ms
  signal.Add(flag, payload);
  signal.AddTail();
  signal.AddSilence(20);
  signal.Close();

  const test::TDecodedWav decoded = test::DecodeWav(signal.Bytes());
  FUZZ_CHECK(decoded.Error.empty());
  FUZZ_CHECK(decoded.Blocks.size() == 1);
  const test::TDecodedBlock& block = decoded.Blocks.front();
  std::vector<uint8_t> expected{flag};
  expected.insert(expected.end(), payload.begin(), payload.end());
  uint8_t check = 0;
  for (uint8_t b : expected) check ^= b;
  expected.push_back(check);
  FUZZ_CHECK(block.Bytes == expected);
  FUZZ_CHECK(block.LeftoverBits == 0);
  FUZZ_CHECK(block.ChecksumOk());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  const test::TDecodedWav decoded = test::DecodeWav(input);
  for (const test::TDecodedBlock& block : decoded.Blocks) (void)block.ChecksumOk();
  // A signal costs far more than a decode: one input in 32 asks for one.
  if (size >= 2 && data[0] >= 0xF8) RoundTrip(input);
  return 0;
}
