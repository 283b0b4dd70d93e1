#pragma once
// A picture becomes a screen: read exactly where it already is one, converted
// as well as the attributes allow where it is not.

#include <vector>

#include "screen/picture.h"
#include "screen/picture_convert.h"
#include "screen/picture_exact.h"
#include "screen/screen_data.h"

namespace tessel {

struct TPictureImport {
  ScreenData Screen;                    // 6912 bytes, fewest set bits
  bool Exact = false;                   // the picture was a screen, read pixel for pixel
  bool ScreenShaped = false;            // read as a screen: its size and most of its cells are a screen's
  std::vector<TCellPlace> BrokenCells;  // of a screen-shaped picture: the cells that are not Spectrum cells
  double MeanError = 0;                 // mean OKLab distance of the screen's picture to the scaled source
};

// A picture of a screen's size (ScreenGeometryOf) whose cells are all
// Spectrum cells is read exactly. When at least three quarters of them are,
// its screen area (border cut off) is converted; any other picture is scaled
// whole as the options say and converted.
TPictureImport ImportPicture(const TPicture& picture, const TImportOptions& options);

}  // namespace tessel
