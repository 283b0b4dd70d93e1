#pragma once
// A picture shown at a zoom in percent, centred on a background colour, sharp
// (each source pixel a block) or smoothed. The zoom counts device pixels: at
// a desktop scale of 125 % a zoom of 200 % draws each source pixel 2 x 2
// device pixels, not 2.5, so every pixel is the same whole block. It also
// takes file drops when a filter approves the dragged file list.

#include <QImage>
#include <QStringList>
#include <QWidget>

class QMimeData;

#include <functional>

namespace tessel {

class TPictureView : public QWidget {
  Q_OBJECT

 public:
  explicit TPictureView(QWidget* parent = nullptr);

  void Show(const QImage& image);
  void Clear();
  bool Empty() const { return vPicture.isNull(); }
  const QImage& Picture() const { return vPicture; }

  void SetZoom(int percent);
  int Zoom() const { return vZoom; }
  void SetSmooth(bool smooth);
  bool Smooth() const { return vSmooth; }
  void SetBackground(const QColor& color);
  // Said in the middle of the view while it shows no picture.
  void SetPlaceholder(const QString& text);
  const QString& Placeholder() const { return vPlaceholder; }
  // The largest whole multiple of w x h that fits in device pixels, in
  // percent (0 when none does).
  int FitZoom(int w, int h) const;
  // The view's size in device pixels.
  QSize DeviceSize() const;

  // A picture shown in place of the normal one, at its own zoom, until it is
  // cleared; the normal picture and zoom follow their setters underneath and
  // are back as they stand when the overlay goes.
  void ShowOverlay(const QImage& image, int percent);
  void ClearOverlay();
  bool HasOverlay() const { return !vOverlay.isNull(); }
  const QImage& Overlay() const { return vOverlay; }
  int OverlayZoom() const { return vOverlayZoom; }

  // Decides while dragging whether the local files would be taken; null refuses all.
  std::function<bool(const QStringList& files)> AcceptFiles;

 signals:
  void Resized();
  void DoubleClicked();
  void FilesDropped(const QStringList& files);
  // Ctrl and the wheel: whole notches, positive away from the user.
  void WheelZoom(int steps);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool Accepts(const QMimeData* mime, QStringList* files) const;
  void PaintPlaceholder();
  static void ReportFirstFrame();

  QImage vPicture;
  int vZoom = 100;
  QImage vOverlay;
  int vOverlayZoom = 100;
  bool vSmooth = false;
  QString vPlaceholder;
  // The picture scaled to device pixels, kept until picture, zoom or filter change.
  QImage Scaled;
  int WheelRest = 0;
};

}  // namespace tessel
