// Loading a screen file: reading it (with the size limit) and the display
// modes derived from it. Beside not crashing: the file reads back as written
// and a file over the limit is refused; every mode keeps the data's length and
// the bytes past 6912; the optimised modes show the very same pictures in both
// FLASH phases with no more set bits; inverting twice gives the screen back;
// monochrome leaves white ink on black paper.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/file_errors.h"
#include "foundation/file_funcs.h"
#include "fuzz/fuzz_check.h"
#include "screen/display_modes.h"
#include "screen/screen_data.h"

using namespace tessel;

namespace {

// The frame a FLASH phase shows.
struct TPictures {
  std::optional<Frame> B1, B2;
  const Frame& Phase(int phase) const { return phase == 1 && B2 ? *B2 : *B1; }
};

// Renders into Pictures, reusing its frames: a frame is larger than what
// ASan's allocator keeps at hand, and mapping a new one for every input would
// cost more than all the rest.
void Render(std::span<const uint8_t> data, TPictures& pictures) {
  FUZZ_CHECK(ScreenToBitmaps(data, pictures.B1, pictures.B2) == IsScreen(data));
  FUZZ_CHECK(pictures.B2.has_value() == UsesFlash(data));
}

void CheckReading(std::span<const uint8_t> bytes, uint64_t limit) {
  const int fd = ::memfd_create("screen", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()));
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  try {
    const std::vector<uint8_t> read = ReadAllBytes(name, limit);
    FUZZ_CHECK(bytes.size() <= limit && std::equal(read.begin(), read.end(), bytes.begin(), bytes.end()));
  } catch (const EFileTooLarge& e) {
    FUZZ_CHECK(bytes.size() > limit && e.Size == int64_t(bytes.size()));
  }
  ::close(fd);
}

// One display mode an input, so the rendering's cost is paid only where it checks something.
void CheckMode(std::span<const uint8_t> original, int mode) {
  const ScreenData data = DeriveMode(original, mode);
  FUZZ_CHECK(data.size() == original.size());
  FUZZ_CHECK(std::equal(data.begin() + ScreenBytes, data.end(), original.begin() + ScreenBytes));
  if (mode == 1) FUZZ_CHECK(std::equal(data.begin(), data.end(), original.begin()));
  if (mode == 2 || mode == 3) {
    static TPictures pictures, derived;
    Render(original, pictures);
    Render(data, derived);
    for (int phase : {0, 1}) FUZZ_CHECK(derived.Phase(phase) == pictures.Phase(phase));
    FUZZ_CHECK(CountOneBits(data) <= CountOneBits(original));
    if (mode == 3) FUZZ_CHECK(CountOneBits(data) <= CountOneBits(DeriveMode(original, 2)));
  }
  if (mode == 4) FUZZ_CHECK(InvertScreen(data) == ScreenData(original.begin(), original.end()));
  if (mode > 4)
    for (std::size_t i = PixelBytes; i < ScreenBytes; ++i) FUZZ_CHECK((data[i] & 0x3F) == 0x07);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte: the display mode (low three bits) and a read limit.
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  CheckReading(bytes, MaxScreenFileBytes);
  CheckReading(bytes, (data[0] >> 3) * 256u);
  if (IsScreen(bytes))
    CheckMode(bytes, (data[0] & 7) + 1);
  else {
    static TPictures none;
    Render(bytes, none);
  }
  return 0;
}
