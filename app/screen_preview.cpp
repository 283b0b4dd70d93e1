#include "app/screen_preview.h"

#include "formats/archive_screens.h"
#include "formats/file_kind.h"
#include "formats/open_screen_file.h"

namespace tessel {

std::optional<Frame> PreviewFrame(const std::string& path) {
  try {
    // Only files named as one of the kinds are previewed; a file that is a
    // screen by its size alone opens but shows nothing here.
    if (KindByExtension(path) == TFileKind::None) return std::nullopt;
    const TScreenFile file = OpenScreenFile(path);
    if (file.Screens.empty()) return std::nullopt;
    std::optional<Frame> b1, b2;
    ScreenToBitmaps(ScreenDataOf(file, file.Screens.front()), b1, b2);
    return b1;
  } catch (const std::exception&) {
    // An unreadable file or one its reader rejects simply has no preview.
  }
  return std::nullopt;
}

}  // namespace tessel
