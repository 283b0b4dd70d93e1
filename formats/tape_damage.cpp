#include "formats/tape_damage.h"

#include <utility>

namespace tessel {

namespace {

// The blocks whose checksums do not match, and where each checksum byte lies.
std::vector<std::pair<TBadChecksum, std::size_t>> BadBlocks(std::span<const uint8_t> bytes) {
  std::vector<std::pair<TBadChecksum, std::size_t>> bad;
  const std::size_t size = bytes.size();
  std::size_t p = 0;
  // The TAP layout: a length word, then that many bytes of flag, data and checksum.
  for (int32_t number = 1; size - p >= 2; ++number) {
    const std::size_t length = std::size_t(bytes[p] | bytes[p + 1] << 8);
    p += 2;
    if (p == size || length > size - p || length < 2) break;  // the TAP reader says what is wrong
    uint8_t sum = 0;
    for (std::size_t i = p; i < p + length - 1; ++i) sum ^= bytes[i];
    if (sum != bytes[p + length - 1]) bad.push_back({{number, int64_t(p + 1)}, p + length - 1});
    p += length;
  }
  return bad;
}

}  // namespace

TLenientTape ReadTapeLeniently(TSharedBytes bytes) {
  const std::vector<std::pair<TBadChecksum, std::size_t>> bad = BadBlocks(bytes);
  std::vector<TBadChecksum> numbers;
  for (const auto& [block, at] : bad) numbers.push_back(block);
  if (bad.empty()) return {TAP(std::move(bytes)), std::move(numbers)};
  // Made to match only in this copy, so the reader takes the blocks as they are.
  std::vector<uint8_t> mended = bytes.ToVector();
  for (const auto& [block, at] : bad) {
    uint8_t sum = 0;
    for (std::size_t i = std::size_t(block.Offset) - 1; i < at; ++i) sum ^= mended[i];
    mended[at] = sum;
  }
  return {TAP(std::move(mended)), std::move(numbers)};
}

std::string BadChecksumText(const TBadChecksum& block, const std::string& alias) {
  return "block " + std::to_string(block.Number) + " at offset " + std::to_string(block.Offset) +
         (alias.empty() ? std::string() : " (" + alias + ")") + ": the checksum does not match";
}

std::string CutShortText(const TAP& tape) {
  if (tape.CutShortAt < 0) return {};
  return "the tape is cut short: the block at offset " + std::to_string(tape.CutShortAt) +
         " runs past the end of the file";
}

}  // namespace tessel
