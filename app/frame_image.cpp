#include "app/frame_image.h"

namespace tessel {

// 32 bits a pixel: the view scales the picture on every change of picture or
// zoom, and Qt scales a 32-bit image about three times faster than a 24-bit
// one; the window's backing store is 32-bit too, so it is drawn as it stands.
QImage FrameImage(const Frame& frame) {
  QImage image(Frame::Width, Frame::Height, QImage::Format_RGB32);
  for (int y = 0; y < Frame::Height; ++y) {
    const uint8_t* source = frame.Pixels.data() + std::size_t(y) * Frame::BytesPerLine;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < Frame::Width; ++x, source += 3) line[x] = qRgb(source[0], source[1], source[2]);
  }
  return image;
}

}  // namespace tessel
