#include "app/picture_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace tessel {

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {
  setAcceptDrops(true);
  setAutoFillBackground(true);
}

void TPictureView::Show(const QImage& image) {
  vPicture = image;
  update();
}

void TPictureView::Clear() {
  vPicture = QImage();
  update();
}

void TPictureView::SetZoom(int percent) {
  vZoom = percent;
  update();
}

void TPictureView::SetSmooth(bool smooth) {
  vSmooth = smooth;
  update();
}

void TPictureView::SetBackground(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Window, color);
  setPalette(p);
}

int TPictureView::FitZoom(int w, int h) const { return 100 * std::min(width() / w, height() / h); }

void TPictureView::ShowOverlay(const QImage& image, int percent) {
  vOverlay = image;
  vOverlayZoom = percent;
  update();
}

void TPictureView::ClearOverlay() {
  vOverlay = QImage();
  update();
}

void TPictureView::paintEvent(QPaintEvent*) {
  const QImage& picture = vOverlay.isNull() ? vPicture : vOverlay;
  const int zoom = vOverlay.isNull() ? vZoom : vOverlayZoom;
  if (picture.isNull() || zoom <= 0) return;
  const int w = picture.width() * zoom / 100;
  const int h = picture.height() * zoom / 100;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, vSmooth);
  painter.drawImage(QRect((width() - w) / 2, (height() - h) / 2, w, h), picture);
}

void TPictureView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit Resized();
}

void TPictureView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

void TPictureView::wheelEvent(QWheelEvent* event) { event->accept(); }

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
