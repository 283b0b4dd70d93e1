#pragma once
// A parsed .tzx tape image (format revision 1.20): every block with its ID and
// place, and the data blocks of IDs 10, 11 and 14 as the TAP reader yields them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tape/tap_reader.h"

namespace tessel {

struct TTzxBlock {
  uint8_t Id = 0;
  int64_t Offset = 0;     // of the ID byte
  uint64_t Length = 0;    // of the body, the bytes after the ID
  int32_t DataBlock = 0;  // 1-based index into TZX::Tape when the block yields flag, data and checksum
};

class TZX {
 public:
  // Throws EInOutError when the bytes are no TZX tape this reader knows (the
  // signature, a cut-off header, a major version other than 1). A damaged block
  // ends the walk instead: the blocks before it stay and Damage says why. The
  // tape's data blocks view a copy of the bytes, or the shared bytes given.
  explicit TZX(std::span<const uint8_t> bytes);
  explicit TZX(TSharedBytes bytes);

  uint8_t MajorVersion = 0;
  uint8_t MinorVersion = 0;
  std::vector<TTzxBlock> Blocks;  // numbered from 1 in file order, as info lists them
  TAP Tape;                       // the data blocks in file order, offsets in the file
  int64_t DamageOffset = -1;      // where the walk stopped, -1 when it reached the end
  std::string Damage;             // a sentence naming the block and the offset

  bool Damaged() const { return DamageOffset >= 0; }
  // The 1-based number in Blocks of the block that holds `block` of Tape; 0 for another tape's block.
  int32_t BlockNumberOf(const TTAPBlock& block) const;
  // The same for Tape's block `index` (1-based); 0 for no such block.
  int32_t BlockNumberOfData(int32_t index) const;

 private:
  void Read(TSharedBytes bytes);
  void Walk(std::span<const uint8_t> bytes);
  bool AddDataBlock(std::span<const uint8_t> bytes, TTzxBlock& block);
  void SetDamage(int64_t offset, std::string what);

  std::vector<int32_t> vDataBlockNumbers;  // Tape's block i + 1 stands in Blocks[vDataBlockNumbers[i] - 1]
};

// "ZXTape!" and the end-of-file byte 1A start every TZX file.
bool StartsWithTzxSignature(std::span<const uint8_t> bytes);

}  // namespace tessel
