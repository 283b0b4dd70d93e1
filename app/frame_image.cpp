#include "app/frame_image.h"

namespace tessel {

QImage FrameImage(const Frame& frame) {
  return QImage(frame.Pixels.data(), Frame::Width, Frame::Height, Frame::BytesPerLine, QImage::Format_RGB888).copy();
}

}  // namespace tessel
