#pragma once
// One block of a tape image: its flag, data and checksum.

#include <cstdint>
#include <span>
#include <string>

#include "tape/shared_bytes.h"

namespace tessel {

class TTAPBlock {
 public:
  virtual ~TTAPBlock() = default;

  int64_t OFS = 0;         // stream offset of the first data byte (one past the flag)
  uint8_t vBlockType = 0;  // the flag byte
  // Data only, without flag and checksum. A block of a tape views the tape's
  // buffer; whoever keeps the bytes beyond the tape keeps the buffer alive.
  TSharedBytes Bytes;
  uint8_t ParityByte = 0;  // checksum as stored
  intptr_t Tag = 0;        // for the caller's use

  uint8_t BlockType() const { return vBlockType; }
  const TSharedBytes& Data() const { return Bytes; }
  int64_t Offset() const { return OFS; }
  uint16_t Length() const { return static_cast<uint16_t>(Bytes.size()); }

  // Reads one block body from `data` starting just after its length word (at
  // data[pos], which is stream offset origin + pos). blockType -1 accepts any flag.
  // Load reports failure; Create raises ETapeLoadingError. From a span the
  // block copies its data; from shared bytes it views them.
  bool Load(std::span<const uint8_t> data, std::size_t pos, int64_t origin, uint16_t blockLen, int blockType);
  bool Load(const TSharedBytes& data, std::size_t pos, int64_t origin, uint16_t blockLen, int blockType);
  void Create(std::span<const uint8_t> data, std::size_t pos, int64_t origin, uint16_t blockLen, int blockType);
  void Create(const TSharedBytes& data, std::size_t pos, int64_t origin, uint16_t blockLen, int blockType);

 private:
  // Everything but the data; false when the block cannot be one.
  bool LoadFraming(std::span<const uint8_t> data, std::size_t pos, int64_t origin, uint16_t blockLen, int blockType);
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

}  // namespace tessel
