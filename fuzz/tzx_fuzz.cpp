// The TZX reader on any input: every block it lists lies inside the input, in
// order, up to the end or the damage; and a data block saved back changes its
// data and checksum and nothing else in the file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tape/tzx_blocks.h"
#include "tape/tzx_reader.h"
#include "tape/tzx_writer.h"

namespace {

using namespace tessel;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

void CheckWalk(const TZX& tape, std::span<const uint8_t> bytes) {
  int64_t end = 10;
  for (const TTzxBlock& block : tape.Blocks) {
    Check(block.Offset == end);
    end = block.Offset + 1 + int64_t(block.Length);
    Check(end <= int64_t(bytes.size()));
    DescribeTzxBody(block.Id, bytes.subspan(std::size_t(block.Offset) + 1, block.Length));
  }
  Check(tape.Damaged() ? tape.DamageOffset == end : end == int64_t(bytes.size()));
}

void CheckSaveBack(const TZX& tape, std::span<const uint8_t> bytes, const TTAPBlock& block) {
  std::vector<uint8_t> data = block.Bytes.ToVector();
  for (uint8_t& b : data) b = uint8_t(~b);
  const std::vector<uint8_t> saved = WithTzxBlockData(bytes, block.Offset(), data);
  Check(saved.size() == bytes.size());
  const auto first = std::size_t(block.Offset()), last = first + data.size();  // last: the checksum
  for (std::size_t i = 0; i < saved.size(); ++i)
    if (i < first || i > last) Check(saved[i] == bytes[i]);
  const TZX reread(saved);
  Check(reread.Blocks.size() == tape.Blocks.size() && reread.DamageOffset == tape.DamageOffset);
  for (const TTAPBlock& other : reread.Tape.Blocks)
    if (other.Offset() == block.Offset()) Check(other.Bytes == data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::optional<TZX> tape;
  try {
    tape.emplace(bytes);
  } catch (const EInOutError&) {
    return 0;
  }
  CheckWalk(*tape, bytes);
  // Each save walks the tape again: a few blocks show the property.
  for (std::size_t i = 0; i < tape->Tape.Blocks.size() && i < 4; ++i) CheckSaveBack(*tape, bytes, tape->Tape.Blocks[i]);
  return 0;
}
