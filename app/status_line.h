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

  // Long messages are shortened in the middle to fit; the whole text is the tooltip.
  void SetMessage(const QString& message, TStatusKind kind);
  void Clear() { SetMessage({}, TStatusKind::None); }
  const QString& Message() const { return vMessage; }
  TStatusKind Kind() const { return vKind; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();

  QString vMessage;
  TStatusKind vKind = TStatusKind::None;
};

}  // namespace tessel
