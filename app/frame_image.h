#pragma once

#include <QImage>

#include "screen/screen_data.h"

namespace tessel {

// A copy of its own (32 bits a pixel), so the view keeps showing it after the
// slot's frame is gone.
QImage FrameImage(const Frame& frame);

}  // namespace tessel
