#pragma once
// The line under the picture that says what the last load came to: why a file
// showed nothing, or a word about the file of the screen on display.

#include <QLabel>

namespace tessel {

enum class TStatusKind { None, Error, Warning };

class TStatusLine : public QLabel {
  Q_OBJECT

 public:
  explicit TStatusLine(QWidget* parent = nullptr);

  // A long message wraps to a second line; where two are not enough, the file
  // names in it (in quotes) are shortened in the middle, never the reason.
  // The whole text is the tooltip.
  void SetMessage(const QString& message, TStatusKind kind);
  void Clear() { SetMessage({}, TStatusKind::None); }
  const QString& Message() const { return vMessage; }
  // The zoom on display at the right end ("×3"); 0 shows none.
  void SetZoom(int factor);
  QString ZoomText() const;
  TStatusKind Kind() const { return vKind; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();
  void PlaceZoom();
  bool Fits(const QString& text) const;

  QString vMessage;
  TStatusKind vKind = TStatusKind::None;
  QLabel* ZoomLbl;
};

}  // namespace tessel
