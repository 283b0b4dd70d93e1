#include "app/screen_preview.h"

#include <filesystem>

#include "foundation/file_funcs.h"
#include "foundation/path_funcs.h"
#include "tape/tap_reader.h"

namespace tessel {

namespace {

std::optional<Frame> Render(std::span<const uint8_t> data) {
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(data, b1, b2);
  return b1;
}

}  // namespace

std::optional<Frame> PreviewFrame(const std::string& path) {
  try {
    if (MatchesExtension(ExtractName(path), "tap")) {
      const TAP tape{std::filesystem::path(path)};
      for (const auto& block : tape.Blocks)
        if (block->Bytes.size() == ScreenBytes) return Render(block->Bytes);
      return std::nullopt;
    }
    if (MatchesExtension(ExtractName(path), "scr")) return Render(ReadAllBytes(path, MaxScreenFileBytes));
  } catch (const std::exception&) {
    // An unreadable file or a rejected tape simply has no preview.
  }
  return std::nullopt;
}

}  // namespace tessel
