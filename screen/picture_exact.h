#pragma once
// Pictures that already are Spectrum screens, as a paint program or Tessel
// itself exports them, read back pixel for pixel.

#include <optional>
#include <vector>

#include "screen/picture.h"
#include "screen/picture_scale.h"
#include "screen/screen_data.h"

namespace tessel {

// Where a screen sits in a picture: 256 x 192, the 320 x 240 of the display
// with its border or the 352 x 296 of an emulator's full border, each at a
// whole-number zoom.
struct TScreenGeometry {
  int Zoom = 1;
  int Left = 0, Top = 0;  // of the screen's first pixel, in picture pixels
  bool Border = false;
};

struct TCellPlace {
  int Column = 0, Row = 0;
  friend bool operator==(const TCellPlace&, const TCellPlace&) = default;
};

struct TExactImport {
  bool Exact = false;
  ScreenData Screen;                    // the fewest-bits encoding, when exact
  std::vector<TCellPlace> BrokenCells;  // cells that are no Spectrum cell, row by row
};

std::optional<TScreenGeometry> ScreenGeometryOf(int width, int height);

// The screen's area of a screen-shaped picture, scaled by its zoom.
TSourceRect ScreenRect(const TScreenGeometry& geometry);

// Reads a screen-shaped picture as a screen: every zoom x zoom block one
// Spectrum colour (within a tolerance for the palettes in use), at most two
// colours a cell, of one brightness (black goes with either). Among the
// encodings that show the picture, the one with the fewest set bits.
TExactImport ImportExact(const TPicture& picture, const TScreenGeometry& geometry);

}  // namespace tessel
