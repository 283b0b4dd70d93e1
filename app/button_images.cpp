#include "app/button_images.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tessel {

namespace {

// Drawn rather than loaded, so every size is sharp and nothing can go missing.
QPixmap Draw(TButtonImage image, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal m = size * 0.2, s = size - 2 * m;
  switch (image) {
    case ImagePlay: {
      QPainterPath path;
      path.moveTo(m, m);
      path.lineTo(m + s, size / 2.0);
      path.lineTo(m, m + s);
      path.closeSubpath();
      p.setBrush(QColor(0, 140, 0));
      p.drawPath(path);
      break;
    }
    case ImageStopBlue:
      p.setBrush(QColor(30, 80, 200));
      p.drawRect(QRectF(m, m, s, s));
      break;
    case ImageNoRecord:
      p.setBrush(QColor(150, 150, 150));
      p.drawEllipse(QRectF(m, m, s, s));
      break;
    case ImageRecord:
      p.setBrush(QColor(210, 0, 0));
      p.drawEllipse(QRectF(m, m, s, s));
      break;
  }
  return pixmap;
}

// The program's own images, drawn from the embedded SVG files; drawn here when
// a build carries no resources.
QPixmap Image(TButtonImage image, int size) {
  static const char* const names[] = {"Play", "StopBlue", "NoRecord", "Record"};
  const QIcon svg(QString(":/tessel/icons/%1.svg").arg(names[image]));
  const QPixmap pixmap = svg.pixmap(size, size);
  return pixmap.isNull() ? Draw(image, size) : pixmap;
}

// A disabled button must look it: the green Play arrow would otherwise promise
// a sound that a click does not make. Grey and faded, like the toolkit's own.
QPixmap Greyed(const QPixmap& pixmap) {
  QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(line[x]);
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 2 / 5);
    }
  }
  return QPixmap::fromImage(image);
}

}  // namespace

QIcon ButtonImage(TButtonImage image) {
  QIcon icon;
  for (int size : {16, 24, 32, 48}) {
    const QPixmap pixmap = Image(image, size);
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(Greyed(pixmap), QIcon::Disabled);
  }
  return icon;
}

}  // namespace tessel
