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

TZX::TZX(std::span<const uint8_t> bytes) { Read(TSharedBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()))); }

TZX::TZX(TSharedBytes bytes) { Read(std::move(bytes)); }

void TZX::Read(TSharedBytes buffer) {
  const std::span<const uint8_t> bytes = buffer;
  if (!StartsWithTzxSignature(bytes)) throw EInOutError("not a TZX tape: it does not start with \"ZXTape!\"");
  if (bytes.size() < HeaderSize)
    throw EInOutError("the TZX header is cut off at offset " + std::to_string(bytes.size()));
  MajorVersion = bytes[8];
  MinorVersion = bytes[9];
  // A new major version may change what the block lengths mean.
  if (MajorVersion != 1)
    throw EInOutError("TZX version " + std::to_string(MajorVersion) + "." + std::to_string(MinorVersion) +
                      " at offset 8 is not supported (version 1 is)");
  Tape.Blocks.Start(std::move(buffer), 0);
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
  const std::span<const uint8_t> body = bytes.subspan(start + 1, count - 2);
  if (block.Id == StandardSpeed && uint8_t(bytes[start] ^ XorBytes(body)) != bytes[start + count - 1]) return false;
  Tape.Blocks.AddPlaced({start, count});
  block.DataBlock = Tape.HIGH();
  vDataBlockNumbers.push_back(int32_t(Blocks.size() + 1));
  return true;
}

void TZX::SetDamage(int64_t offset, std::string what) {
  DamageOffset = offset;
  Damage = std::move(what);
}

// Blocks of this tape view its buffer, so the place of the data tells the
// block: another tape's block, even at the same offset, views other bytes.
int32_t TZX::BlockNumberOf(const TTAPBlock& block) const {
  const std::size_t count = Tape.Blocks.size();
  std::size_t low = 0, high = count;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (int64_t(Tape.Blocks.PlaceOf(mid).Flag) + 1 < block.OFS)
      low = mid + 1;
    else
      high = mid;
  }
  if (low == count) return 0;
  const TTapBlocks::TPlace place = Tape.Blocks.PlaceOf(low);
  const uint8_t* data = Tape.Blocks.Buffer().data() + place.Flag + 1;
  if (block.Bytes.data() != data || block.Bytes.size() != place.Length - 2u) return 0;
  return BlockNumberOfData(int32_t(low + 1));
}

int32_t TZX::BlockNumberOfData(int32_t index) const {
  if (index < 1 || std::size_t(index) > vDataBlockNumbers.size()) return 0;
  return vDataBlockNumbers[std::size_t(index - 1)];
}

}  // namespace tessel
