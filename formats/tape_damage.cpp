#include "formats/tape_damage.h"

namespace tessel {

TLenientTape ReadTapeLeniently(std::vector<uint8_t> bytes) {
  std::vector<TBadChecksum> bad;
  const std::size_t size = bytes.size();
  std::size_t p = 0;
  // The TAP layout: a length word, then that many bytes of flag, data and checksum.
  for (int32_t number = 1; size - p >= 2; ++number) {
    const std::size_t length = std::size_t(bytes[p] | bytes[p + 1] << 8);
    p += 2;
    if (p == size || length > size - p || length < 2) break;  // the TAP reader says what is wrong
    uint8_t sum = 0;
    for (std::size_t i = p; i < p + length - 1; ++i) sum ^= bytes[i];
    if (sum != bytes[p + length - 1]) {
      bad.push_back({number, int64_t(p + 1)});
      // Made to match only in this copy, so the reader takes the block as it is.
      bytes[p + length - 1] = sum;
    }
    p += length;
  }
  return {TAP(std::move(bytes)), std::move(bad)};
}

std::string BadChecksumText(const TBadChecksum& block) {
  return "block " + std::to_string(block.Number) + " at offset " + std::to_string(block.Offset) +
         ": the checksum does not match";
}

std::string CutShortText(const TAP& tape) {
  if (tape.CutShortAt < 0) return {};
  return "the tape is cut short: the block at offset " + std::to_string(tape.CutShortAt) +
         " runs past the end of the file";
}

}  // namespace tessel
