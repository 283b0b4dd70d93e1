#pragma once
// The orientation a camera records in a JPEG's Exif block, and the picture
// turned upright by it: phone photos are stored sideways with a tag that says so.

#include <cstdint>
#include <span>

#include "screen/picture.h"

namespace tessel {

// The Orientation tag (1-8) of an APP1 Exif block's body ("Exif\0\0" and a
// TIFF structure); 1 when there is none or the block is damaged.
int ExifOrientation(std::span<const uint8_t> app1);

// The picture as it is meant to be seen: mirrored and turned as the tag says.
TPicture Orient(const TPicture& picture, int orientation);

}  // namespace tessel
