#pragma once
// A parsed .tap tape image: its blocks in file order, indexed from 1.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessel {

// The input/output error kind; file errors of the reader are of this kind too.
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ETapeLoadingError : public EInOutError {
 public:
  ETapeLoadingError() : EInOutError("Cannot load block") {}
  // "Cannot load block 3 at offset 6959: checksum does not match": the block's
  // 1-based number on the tape and the offset of its length word, so the
  // damage can be found with any hex editor.
  ETapeLoadingError(int32_t block, int64_t offset, const std::string& reason);

  int32_t Block = 0;    // 0 when not known
  int64_t Offset = -1;  // -1 when not known
};

class TTAPBlock {
 public:
  virtual ~TTAPBlock() = default;

  int64_t OFS = 0;             // stream offset of the first data byte (one past the flag)
  uint8_t vBlockType = 0;      // the flag byte
  std::vector<uint8_t> Bytes;  // data only, without flag and checksum
  uint8_t ParityByte = 0;      // checksum as stored
  intptr_t Tag = 0;            // for the caller's use

  uint8_t BlockType() const { return vBlockType; }
  const std::vector<uint8_t>& Data() const { return Bytes; }
  int64_t Offset() const { return OFS; }
  uint16_t Length() const { return static_cast<uint16_t>(Bytes.size()); }

  // Reads one block body from `data` starting just after its length word (at
  // data[pos], which is stream offset origin + pos). blockType -1 accepts any flag.
  // Load reports failure; Create raises ETapeLoadingError.
  bool Load(std::span<const uint8_t> data, std::size_t pos, int64_t origin, uint16_t blockLen, int blockType);
  void Create(std::span<const uint8_t> data, std::size_t pos, int64_t origin, uint16_t blockLen, int blockType);
};

// A header block (length word 19, flag 0). Its accessors read the 17-byte
// header and hide the base's flag and data count on purpose: inside a header,
// BlockType is the header type and Length the length of the data that follows.
class THeaderBlock : public TTAPBlock {
 public:
  uint8_t BlockType() const;
  std::string Name() const;  // the 10 name bytes, Latin-1 to UTF-8, not trimmed
  uint16_t Length() const;
  uint16_t P1() const;
  uint16_t P2() const;
};

class TDataBlock : public TTAPBlock {};

class TAP {
 public:
  TAP() = default;
  // Parses from the stream's current position to its end; offsets stay absolute stream positions.
  explicit TAP(std::istream& s);
  // Opens, parses and closes the file; an unopenable file raises EInOutError naming it.
  explicit TAP(const std::filesystem::path& fileName);
  // Parses bytes that stand at stream offset `origin`.
  explicit TAP(std::span<const uint8_t> bytes, int64_t origin = 0);

  std::vector<std::unique_ptr<TTAPBlock>> Blocks;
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
  // 1-based; null for an invalid index.
  const TTAPBlock* GetBlock(int32_t index) const { return ValidIndex(index) ? Blocks[index - 1].get() : nullptr; }

 private:
  void Parse(std::span<const uint8_t> bytes, int64_t origin);
};

}  // namespace tessel
