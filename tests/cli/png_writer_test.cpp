#include "cli/png_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "cli/cli_errors.h"

namespace tessel {
namespace {

// A failing output (a full disk under `render -o`) stops the encoding in the
// middle of libpng, and the sink's own error reaches the caller unchanged.
TEST(PngWriter, SinkFailureReachesTheCallerAsItWasThrown) {
  const Frame frame{};
  int pieces = 0;
  try {
    WritePng(frame, 8, [&](std::span<const uint8_t>) {
      if (++pieces == 2) throw ECommandError("out.png: cannot write: No space left on device");
    });
    ADD_FAILURE() << "no error raised";
  } catch (const ECommandError& e) {
    EXPECT_STREQ(e.what(), "out.png: cannot write: No space left on device");
  }
  EXPECT_EQ(pieces, 2);
}

}  // namespace
}  // namespace tessel
