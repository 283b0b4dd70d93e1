#include "app/picture_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <cstdio>

namespace tessel {

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {
  setAcceptDrops(true);
  setAutoFillBackground(true);
}

void TPictureView::Show(const QImage& image) {
  vPicture = image;
  Scaled = QImage();
  update();
}

void TPictureView::Clear() {
  vPicture = QImage();
  Scaled = QImage();
  update();
}

void TPictureView::SetZoom(int percent) {
  if (percent != vZoom) Scaled = QImage();
  vZoom = percent;
  update();
}

void TPictureView::SetSmooth(bool smooth) {
  if (smooth != vSmooth) Scaled = QImage();
  vSmooth = smooth;
  update();
}

void TPictureView::SetBackground(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Window, color);
  setPalette(p);
}

void TPictureView::SetPlaceholder(const QString& text) {
  vPlaceholder = text;
  update();
}

// In the text colour that stands out from the background, light or dark (the
// full-screen view is black).
void TPictureView::PaintPlaceholder() {
  QPainter painter(this);
  const QColor back = palette().color(QPalette::Window);
  painter.setPen(back.lightness() < 128 ? QColor(Qt::lightGray) : palette().color(QPalette::PlaceholderText));
  const int margin = std::max(8, width() / 10);
  painter.drawText(rect().adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap, vPlaceholder);
}

QSize TPictureView::DeviceSize() const {
  const double dpr = devicePixelRatioF();
  // A hair below a whole number is that number: 512 x 1.25 is 640, not 639.
  return {int(width() * dpr + 1e-6), int(height() * dpr + 1e-6)};
}

void TPictureView::ShowOverlay(const QImage& image, int percent) {
  vOverlay = image;
  vOverlayZoom = percent;
  update();
}

void TPictureView::ClearOverlay() {
  vOverlay = QImage();
  update();
}

int TPictureView::FitZoom(int w, int h) const {
  const QSize device = DeviceSize();
  return 100 * std::min(device.width() / w, device.height() / h);
}

// The picture is scaled here, in device pixels, and drawn 1:1 at a whole
// device pixel: left to the painter, a scale in logical pixels would round
// each source pixel to a different width at fractional scale factors. An
// overlay changes with every frame, so it is scaled as it is drawn, to a
// rectangle of whole device pixels.
void TPictureView::paintEvent(QPaintEvent*) {
  const bool overlay = !vOverlay.isNull();
  const QImage& picture = overlay ? vOverlay : vPicture;
  const int zoom = overlay ? vOverlayZoom : vZoom;
  if (picture.isNull() && !vPlaceholder.isEmpty()) PaintPlaceholder();
  if (picture.isNull() || zoom <= 0) return;
  const double dpr = devicePixelRatioF();
  const int w = picture.width() * zoom / 100;
  const int h = picture.height() * zoom / 100;
  if (w <= 0 || h <= 0) return;
  const QSize device = DeviceSize();
  const int x = (device.width() - w) / 2, y = (device.height() - h) / 2;
  QPainter painter(this);
  if (overlay) {
    painter.drawImage(QRectF(x / dpr, y / dpr, w / dpr, h / dpr), picture);
    return;
  }
  if (Scaled.size() != QSize(w, h) || Scaled.devicePixelRatio() != dpr) {
    // Scaled from 32 bits a pixel, three times faster than from 24.
    const QImage source =
        vPicture.format() == QImage::Format_RGB32 ? vPicture : vPicture.convertToFormat(QImage::Format_RGB32);
    Scaled = source.scaled(w, h, Qt::IgnoreAspectRatio, vSmooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    Scaled.setDevicePixelRatio(dpr);
  }
  painter.drawImage(QPointF(x / dpr, y / dpr), Scaled);
  ReportFirstFrame();
}

// For the start-up bench: the moment the first picture is painted, as the
// user sees the program start, told on standard output without a poller
// that would take processor time from the start it measures.
void TPictureView::ReportFirstFrame() {
  static bool reported = !qEnvironmentVariableIsSet("TESSEL_DEBUG_FIRST_FRAME");
  if (reported) return;
  reported = true;
  std::printf("first-frame\n");
  std::fflush(stdout);
}

void TPictureView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit Resized();
}

void TPictureView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

// The wheel alone does nothing: the picture always fits. With Ctrl it zooms
// the window, one step per notch (a touchpad's small deltas add up).
void TPictureView::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (!(event->modifiers() & Qt::ControlModifier)) return;
  WheelRest += event->angleDelta().y();
  const int steps = WheelRest / QWheelEvent::DefaultDeltasPerStep;
  WheelRest -= steps * QWheelEvent::DefaultDeltasPerStep;
  if (steps != 0) emit WheelZoom(steps);
}

bool TPictureView::Accepts(const QMimeData* mime, QStringList* files) const {
  if (!AcceptFiles || mime == nullptr || !mime->hasUrls()) return false;
  QStringList names;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) return false;
    names << url.toLocalFile();
  }
  if (!AcceptFiles(names)) return false;
  if (files) *files = names;
  return true;
}

void TPictureView::dragEnterEvent(QDragEnterEvent* event) {
  if (Accepts(event->mimeData(), nullptr) && (event->possibleActions() & Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TPictureView::dragMoveEvent(QDragMoveEvent* event) {
  if (Accepts(event->mimeData(), nullptr) && (event->possibleActions() & Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TPictureView::dropEvent(QDropEvent* event) {
  QStringList files;
  if (!Accepts(event->mimeData(), &files)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  emit FilesDropped(files);
}

}  // namespace tessel
