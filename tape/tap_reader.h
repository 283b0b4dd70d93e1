#pragma once
// A parsed .tap tape image: its blocks in file order, indexed from 1.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <vector>

#include "tape/shared_bytes.h"
#include "tape/tap_block.h"
#include "tape/tap_blocks.h"
#include "tape/tape_errors.h"

namespace tessel {

// The tape keeps its bytes once; its blocks view them (see TTapBlocks).
class TAP {
 public:
  TAP() = default;
  // Parses from the stream's current position to its end; offsets stay absolute stream positions.
  explicit TAP(std::istream& s);
  // Opens, parses and closes the file; an unopenable file raises EInOutError naming it.
  explicit TAP(const std::filesystem::path& fileName);
  // Parses bytes that stand at stream offset `origin`: a copy of them, bytes
  // taken over, or bytes shared with their other owners.
  explicit TAP(std::span<const uint8_t> bytes, int64_t origin = 0);
  explicit TAP(std::vector<uint8_t>&& bytes, int64_t origin = 0);
  explicit TAP(TSharedBytes bytes, int64_t origin = 0);

  TTapBlocks Blocks;
  // Where the tape was cut short: the offset of the length word of a block
  // whose bytes run past the end of the input, or -1. Such a block and
  // anything after it are not part of the tape. A bare length word or a single
  // byte at the end is padding, not a cut.
  int64_t CutShortAt = -1;

  uint32_t BlockCount() const { return static_cast<uint32_t>(Blocks.size()); }
  uint32_t Count() const { return BlockCount(); }
  int32_t HIGH() const { return static_cast<int32_t>(Blocks.size()); }
  int32_t LENGTH() const { return HIGH(); }
  bool ValidIndex(int32_t index) const { return index >= 1 && index <= HIGH(); }
  // 1-based; null for an invalid index. The same block for the same index, as long as the tape lives.
  const TTAPBlock* GetBlock(int32_t index) const {
    return ValidIndex(index) ? &Blocks[static_cast<std::size_t>(index - 1)] : nullptr;
  }

 private:
  void Parse(TSharedBytes bytes, int64_t origin);
};

}  // namespace tessel
