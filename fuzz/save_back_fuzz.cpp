// Saving a screen back into a tape, on real files. The input is a tape; each
// screen block the reader finds is saved with new contents, and afterwards the
// file differs from the tape only in that block's data and checksum, the
// backup holds the tape as it was, and no temporary file is left. A made-up
// offset must be refused, or change nothing but the 6913 bytes there.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "tests/foundation/temp_dir_fixture.h"
#include "fuzz/fuzz_check.h"
#include "screen/save_back.h"
#include "tape/tap_reader.h"
#include "tape/tape_screens.h"

using namespace tessel;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// RAM where there is some: the run makes a few files an input. The folder
// goes when the run ends; a crash leaves it behind.
fs::path Folder() {
  static const test::TTempDir scratch(fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string());
  return scratch.Path();
}

void Write(const fs::path& name, std::span<const uint8_t> bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  FUZZ_CHECK(out.good());
}

Bytes Read(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Saves Screen at Offset and checks what the files hold afterwards.
void SaveAndCheck(std::span<const uint8_t> tape, uint32_t offset, const Bytes& screen, bool mustSucceed) {
  const fs::path file = Folder() / "game.tap";
  fs::remove(file.string() + ".BAK");
  Write(file, tape);
  bool saved = true;
  try {
    SaveBack(file.string(), offset, true, screen);
  } catch (const ESaveError&) {
    saved = false;
  }
  FUZZ_CHECK(saved || !mustSucceed);
  FUZZ_CHECK(!fs::exists(file.string() + ".$$$"));
  const Bytes after = Read(file);
  FUZZ_CHECK(after.size() == tape.size());
  if (!saved) {
    FUZZ_CHECK(std::equal(after.begin(), after.end(), tape.begin()));
    FUZZ_CHECK(!fs::exists(file.string() + ".BAK"));
    return;
  }
  const Bytes backup = Read(file.string() + ".BAK");
  FUZZ_CHECK(std::equal(backup.begin(), backup.end(), tape.begin(), tape.end()));
  uint8_t parity = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool inBlock = i >= offset - 1 && i <= offset + screen.size();
    if (i >= offset && i < offset + screen.size()) FUZZ_CHECK(after[i] == screen[i - offset]);
    if (!inBlock || i == offset - 1) FUZZ_CHECK(after[i] == tape[i]);
    if (inBlock) parity ^= after[i];
  }
  FUZZ_CHECK(parity == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // The first four bytes are a made-up offset and the seed of the new screen.
  const uint32_t madeUp = uint32_t(data[0] | data[1] << 8 | data[2] << 16) % (uint32_t(size) + 8);
  Bytes screen(6912);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(data[3] + i * 31);
  const std::span<const uint8_t> tape(data + 4, size - 4);
  try {
    const TAP parsed(tape, 0);
    for (const TTAPBlock* block : ScreenBlocks(parsed)) SaveAndCheck(tape, uint32_t(block->Offset()), screen, true);
  } catch (const ETapeLoadingError&) {
  }
  SaveAndCheck(tape, madeUp, screen, false);
  return 0;
}
