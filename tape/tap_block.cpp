#include "tape/tap_block.h"

#include "tape/byte_order.h"
#include "tape/tape_errors.h"

namespace tessel {

ETapeLoadingError::ETapeLoadingError(int32_t block, int64_t offset, const std::string& reason)
    : EInOutError("Cannot load block " + std::to_string(block) + " at offset " + std::to_string(offset) + ": " +
                  reason),
      Block(block),
      Offset(offset) {}

bool TTAPBlock::LoadFraming(std::span<const uint8_t> data, std::size_t pos, int64_t origin, uint16_t blockLen,
                            int blockType) {
  // The length word counts flag, data and checksum; anything shorter than the
  // two framing bytes, or running past the input, cannot be a block.
  if (blockLen < 2 || pos > data.size() || data.size() - pos < blockLen) return false;
  vBlockType = data[pos];
  if (blockType >= 0 && vBlockType != blockType) return false;
  OFS = origin + static_cast<int64_t>(pos) + 1;
  ParityByte = data[pos + blockLen - 1];
  return true;
}

bool TTAPBlock::Load(std::span<const uint8_t> data, std::size_t pos, int64_t origin, uint16_t blockLen, int blockType) {
  if (!LoadFraming(data, pos, origin, blockLen, blockType)) return false;
  const auto body = data.subspan(pos + 1, blockLen - 2u);
  Bytes = std::vector<uint8_t>(body.begin(), body.end());
  return static_cast<uint8_t>(vBlockType ^ XorBytes(Bytes)) == ParityByte;
}

bool TTAPBlock::Load(const TSharedBytes& data, std::size_t pos, int64_t origin, uint16_t blockLen, int blockType) {
  if (!LoadFraming(data, pos, origin, blockLen, blockType)) return false;
  Bytes = data.Slice(pos + 1, blockLen - 2u);
  return static_cast<uint8_t>(vBlockType ^ XorBytes(Bytes)) == ParityByte;
}

void TTAPBlock::Create(std::span<const uint8_t> data, std::size_t pos, int64_t origin, uint16_t blockLen,
                       int blockType) {
  if (!Load(data, pos, origin, blockLen, blockType)) throw ETapeLoadingError();
}

void TTAPBlock::Create(const TSharedBytes& data, std::size_t pos, int64_t origin, uint16_t blockLen, int blockType) {
  if (!Load(data, pos, origin, blockLen, blockType)) throw ETapeLoadingError();
}

namespace {

uint16_t HeaderWord(const TSharedBytes& bytes, std::size_t at) {
  return at + 2 <= bytes.size() ? ReadLE16(bytes.data() + at) : 0;
}

}  // namespace

uint8_t THeaderBlock::BlockType() const { return Bytes.empty() ? 0 : Bytes[0]; }

std::string THeaderBlock::Name() const {
  std::string text;
  for (std::size_t i = 1; i <= 10 && i < Bytes.size(); ++i) AppendLatin1(text, Bytes[i]);
  return text;
}

uint16_t THeaderBlock::Length() const { return HeaderWord(Bytes, 11); }
uint16_t THeaderBlock::P1() const { return HeaderWord(Bytes, 13); }
uint16_t THeaderBlock::P2() const { return HeaderWord(Bytes, 15); }

}  // namespace tessel
