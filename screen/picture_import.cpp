#include "screen/picture_import.h"

#include <optional>

namespace tessel {
namespace {

// A picture of a screen's size is taken for a screen when most of its cells
// are Spectrum cells: a paint program's export with a stray colour here and
// there. A photo that happens to be 640 x 480 has next to none, and is scaled
// whole like any other picture instead of losing a border it does not have.
constexpr std::size_t MostCells = 768 * 3 / 4;

}  // namespace

TPictureImport ImportPicture(const TPicture& picture, const TImportOptions& options) {
  TPictureImport result;
  std::optional<TScreenGeometry> geometry = ScreenGeometryOf(picture.Width, picture.Height);
  if (geometry) {
    TExactImport exact = ImportExact(picture, *geometry);
    if (768 - exact.BrokenCells.size() >= MostCells) {
      result.ScreenShaped = true;
      result.BrokenCells = std::move(exact.BrokenCells);
      result.Exact = exact.Exact;
      result.Screen = std::move(exact.Screen);
    }
  }
  const TLinearImage source = result.ScreenShaped ? ScaleRectToScreen(picture, ScreenRect(*geometry))
                                                  : ScaleToScreen(picture, options.Fit);
  if (!result.Exact) result.Screen = ConvertToScreen(source, options);
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(result.Screen, b1, b2);
  result.MeanError = MeanOklabError(source, *b1);
  return result;
}

}  // namespace tessel
