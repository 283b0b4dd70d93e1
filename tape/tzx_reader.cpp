#include "tape/tzx_reader.h"

#include <algorithm>
#include <cstring>

#include "tape/byte_order.h"
#include "tape/tzx_blocks.h"

namespace tessel {

namespace {

constexpr uint8_t Signature[8] = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A};
constexpr std::size_t HeaderSize = 10;  // signature, major and minor version
constexpr uint8_t StandardSpeed = 0x10;

std::string Hex(uint8_t id) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  return {Digits[id >> 4], Digits[id & 15]};
}

std::string BlockName(std::size_t number, uint8_t id) {
  return "block " + std::to_string(number) + " (ID " + Hex(id) + " " + std::string(TzxBlockRule(id).Name) + ")";
}

}  // namespace

bool StartsWithTzxSignature(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof Signature && std::memcmp(bytes.data(), Signature, sizeof Signature) == 0;
}

TZX::TZX(std::span<const uint8_t> bytes) {
  if (!StartsWithTzxSignature(bytes)) throw EInOutError("not a TZX tape: it does not start with \"ZXTape!\"");
  if (bytes.size() < HeaderSize)
    throw EInOutError("the TZX header is cut off at offset " + std::to_string(bytes.size()));
  MajorVersion = bytes[8];
  MinorVersion = bytes[9];
  // A new major version may change what the block lengths mean.
  if (MajorVersion != 1)
    throw EInOutError("TZX version " + std::to_string(MajorVersion) + "." + std::to_string(MinorVersion) +
                      " at offset 8 is not supported (version 1 is)");
  Walk(bytes);
}

void TZX::Walk(std::span<const uint8_t> bytes) {
  std::size_t p = HeaderSize;
  while (p < bytes.size()) {
    TTzxBlock block{bytes[p], int64_t(p), 0, 0};
    const std::span<const uint8_t> rest = bytes.subspan(p + 1);
    const std::optional<uint64_t> length = TzxBodyLength(TzxBlockRule(block.Id), rest);
    if (!length || *length > rest.size()) {
      SetDamage(block.Offset, BlockName(Blocks.size() + 1, block.Id) + " at offset " + std::to_string(p) +
                                  " runs past the end of the file");
      return;
    }
    block.Length = *length;
    if (TzxBlockRule(block.Id).Data && !AddDataBlock(bytes, block)) {
      SetDamage(block.Offset,
                BlockName(Blocks.size() + 1, block.Id) + " at offset " + std::to_string(p) + " has a wrong checksum");
      return;
    }
    Blocks.push_back(block);
    p += 1 + std::size_t(*length);
  }
}

// The counted part of a data block is what a TAP block holds after its length
// word. Only the standard-speed block promises the ROM's XOR checksum; turbo and
// pure data blocks often feed loaders that check something else, so their
// checksum byte is kept as stored and not judged.
bool TZX::AddDataBlock(std::span<const uint8_t> bytes, TTzxBlock& block) {
  const TTzxBlockRule& rule = TzxBlockRule(block.Id);
  const std::size_t start = std::size_t(block.Offset) + 1 + rule.Fixed;
  const std::size_t count = std::size_t(block.Length) - rule.Fixed;
  // Fewer than two bytes leave no room for a flag and a checksum: no data block.
  if (count < 2) return true;
  std::unique_ptr<TTAPBlock> data;
  if (count == 19 && bytes[start] == 0)
    data = std::make_unique<THeaderBlock>();
  else
    data = std::make_unique<TDataBlock>();
  const std::span<const uint8_t> body = bytes.subspan(start + 1, count - 2);
  data->vBlockType = bytes[start];
  data->OFS = int64_t(start) + 1;
  data->Bytes.assign(body.begin(), body.end());
  data->ParityByte = bytes[start + count - 1];
  if (block.Id == StandardSpeed && uint8_t(data->vBlockType ^ XorBytes(body)) != data->ParityByte) return false;
  Tape.Blocks.push_back(std::move(data));
  block.DataBlock = Tape.HIGH();
  return true;
}

void TZX::SetDamage(int64_t offset, std::string what) {
  DamageOffset = offset;
  Damage = std::move(what);
}

int32_t TZX::BlockNumberOf(const TTAPBlock& block) const {
  for (std::size_t i = 0; i < Blocks.size(); ++i)
    if (Blocks[i].DataBlock > 0 && Tape.GetBlock(Blocks[i].DataBlock) == &block) return int32_t(i + 1);
  return 0;
}

}  // namespace tessel
