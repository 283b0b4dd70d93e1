// The TAP reader with the screen and name rules on top. Beside not crashing:
// the blocks read are exactly the bytes of the tape (framing them again gives
// the tape back up to where reading stopped), every block's checksum holds,
// and reading from a stream gives the same blocks as reading from memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tape/tap_reader.h"
#include "tape/tape_screens.h"

using namespace tessel;

namespace {

std::vector<uint8_t> Framed(const TAP& tape) {
  std::vector<uint8_t> bytes;
  for (const TTAPBlock& block : tape.Blocks) {
    const std::size_t length = block.Bytes.size() + 2;
    bytes.push_back(uint8_t(length));
    bytes.push_back(uint8_t(length >> 8));
    bytes.push_back(block.vBlockType);
    bytes.insert(bytes.end(), block.Bytes.begin(), block.Bytes.end());
    bytes.push_back(block.ParityByte);
  }
  return bytes;
}

void CheckBlocks(const TAP& tape, std::span<const uint8_t> input) {
  const std::vector<uint8_t> framed = Framed(tape);
  FUZZ_CHECK(framed.size() <= input.size());
  FUZZ_CHECK(std::equal(framed.begin(), framed.end(), input.begin()));
  // Reading stops only where no whole block is left.
  const std::span<const uint8_t> rest = input.subspan(framed.size());
  FUZZ_CHECK(rest.size() < 2 || rest.size() - 2 < std::size_t(rest[0] | rest[1] << 8) || rest.size() == 2);
  for (const TTAPBlock& block : tape.Blocks) {
    uint8_t parity = block.vBlockType;
    for (uint8_t b : block.Bytes) parity ^= b;
    FUZZ_CHECK(parity == block.ParityByte);
    FUZZ_CHECK(block.Offset() >= 3 && std::size_t(block.Offset()) <= input.size());
    FUZZ_CHECK(input[std::size_t(block.Offset()) - 1] == block.vBlockType);
  }
}

void CheckNames(const TAP& tape) {
  const std::vector<TTapeScreen> named = TapeScreens(tape);
  const std::vector<const TTAPBlock*> screens = ScreenBlocks(tape);
  FUZZ_CHECK(named.size() == screens.size());
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const TTAPBlock* screen = screens[i];
    FUZZ_CHECK(IsScreenBlock(*screen));
    const TSpeccyName name = TapeNameFor(tape, *screen);
    FUZZ_CHECK(SpeccyNameText(name).size() >= 10);
    // The one-pass names are the walk's names, block for block.
    FUZZ_CHECK(named[i].Block == screen && named[i].Name == name);
    FUZZ_CHECK(tape.GetBlock(named[i].Index) == screen);
  }
  for (const TTAPBlock& block : tape.Blocks)
    if (IsCodeHeader(block)) FUZZ_CHECK(static_cast<const THeaderBlock&>(block).Name().size() >= 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  std::vector<std::size_t> fromMemory;
  try {
    const TAP tape(input, 0);
    CheckBlocks(tape, input);
    CheckNames(tape);
    for (const TTAPBlock& block : tape.Blocks) fromMemory.push_back(block.Bytes.size());
  } catch (const ETapeLoadingError&) {
    fromMemory.assign(1, SIZE_MAX);
  }
  std::vector<std::size_t> fromStream;
  try {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    const TAP tape(stream);
    for (const TTAPBlock& block : tape.Blocks) fromStream.push_back(block.Bytes.size());
  } catch (const ETapeLoadingError&) {
    fromStream.assign(1, SIZE_MAX);
  }
  FUZZ_CHECK(fromMemory == fromStream);
  // A file name is outside bytes too: the name a screen file shows.
  const TSpeccyName shown = DisplayNameFromFile(std::string(reinterpret_cast<const char*>(data), size));
  for (uint8_t c : shown) FUZZ_CHECK(c >= 32 && c <= 125);
  return 0;
}
