#include "tape/tzx_writer.h"

#include <algorithm>
#include <string>

#include "tape/byte_order.h"
#include "tape/tzx_reader.h"

namespace tessel {

std::vector<uint8_t> WithTzxBlockData(std::span<const uint8_t> file, int64_t dataOffset,
                                      std::span<const uint8_t> data) {
  // Walking the tape again finds the block by its structure, not by trusting
  // that the bytes before dataOffset are still a length field and a flag.
  const TZX tape(file);
  const auto& blocks = tape.Tape.Blocks;
  const auto found = std::find_if(blocks.begin(), blocks.end(), [&](const TTAPBlock& block) {
    return block.Offset() == dataOffset && block.Bytes.size() == data.size();
  });
  if (found == blocks.end())
    throw EInOutError("the tape no longer holds a block of " + std::to_string(data.size()) + " bytes at offset " +
                      std::to_string(dataOffset) + "; it has changed since it was loaded");
  std::vector<uint8_t> result(file.begin(), file.end());
  const auto at = std::size_t(dataOffset);
  std::copy(data.begin(), data.end(), result.begin() + std::ptrdiff_t(at));
  result[at + data.size()] = uint8_t(found->vBlockType ^ XorBytes(data));
  return result;
}

}  // namespace tessel
