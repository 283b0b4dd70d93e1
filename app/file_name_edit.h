#pragma once
// A file-name box with a browse button beside it.

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tessel {

class TFileNameEdit : public QWidget {
  Q_OBJECT

 public:
  explicit TFileNameEdit(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);
  QLineEdit* Edit() const { return vEdit; }
  QToolButton* BrowseButton() const { return vButton; }

 signals:
  void ClickBtn();

 private:
  QLineEdit* vEdit;
  QToolButton* vButton;
};

}  // namespace tessel
