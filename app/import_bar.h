#pragma once
// The import bar: how a picture on display becomes its screen (fit, fill or
// stretch; the dithering; BRIGHT; black and white). It shows only while a
// picture is on display, and every change is at once a new conversion.

#include <QFrame>

#include "screen/picture_convert.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace tessel {

class TImportBar : public QFrame {
  Q_OBJECT

 public:
  explicit TImportBar(QWidget* parent = nullptr);

  TImportOptions Options() const;
  // Sets the controls without a Changed signal.
  void SetOptions(const TImportOptions& options);
  // An exact picture has nothing to choose: the controls are off and the
  // caption says so.
  void SetExact(bool exact);

  QLabel* Caption;
  QComboBox* FitBox;
  QComboBox* DitherBox;
  QCheckBox* BrightBox;
  QCheckBox* MonoBox;

 signals:
  void Changed();
};

}  // namespace tessel
