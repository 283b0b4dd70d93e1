#include "app/import_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/named_control.h"

namespace tessel {

TImportBar::TImportBar(QWidget* parent) : QFrame(parent) {
  setObjectName("ImportBar");
  Caption = Named<QLabel>(this, "ImportCaption");
  Caption->setText("Picture:");
  FitBox = Named<QComboBox>(this, "FitBox");
  FitBox->addItems({"Fit", "Fill", "Stretch"});
  FitBox->setToolTip("Fit: the whole picture in black bands; Fill: the screen covered; Stretch: both sides to size");
  DitherBox = Named<QComboBox>(this, "DitherBox");
  DitherBox->addItems({"No dithering", "Bayer 4x4", "Bayer 8x8", "Floyd-Steinberg", "Atkinson"});
  BrightBox = Named<QCheckBox>(this, "BrightBox");
  BrightBox->setText("BRIGHT");
  BrightBox->setChecked(true);
  MonoBox = Named<QCheckBox>(this, "MonoBox");
  MonoBox->setText("Black and white");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  for (QWidget* w : std::initializer_list<QWidget*>{Caption, FitBox, DitherBox, BrightBox, MonoBox}) column->addWidget(w);
  column->addStretch();
  connect(FitBox, &QComboBox::currentIndexChanged, this, &TImportBar::Changed);
  connect(DitherBox, &QComboBox::currentIndexChanged, this, &TImportBar::Changed);
  connect(BrightBox, &QCheckBox::toggled, this, &TImportBar::Changed);
  connect(MonoBox, &QCheckBox::toggled, this, &TImportBar::Changed);
}

TImportOptions TImportBar::Options() const {
  return {TFit(FitBox->currentIndex()), TDither(DitherBox->currentIndex()), !BrightBox->isChecked(),
          MonoBox->isChecked()};
}

void TImportBar::SetOptions(const TImportOptions& options) {
  const QSignalBlocker fit(FitBox), dither(DitherBox), bright(BrightBox), mono(MonoBox);
  FitBox->setCurrentIndex(int(options.Fit));
  DitherBox->setCurrentIndex(int(options.Dither));
  BrightBox->setChecked(!options.NoBright);
  MonoBox->setChecked(options.Mono);
}

void TImportBar::SetExact(bool exact) {
  Caption->setText(exact ? "Picture: exact" : "Picture:");
  Caption->setToolTip(exact ? "The picture is a Spectrum screen, read pixel for pixel" : QString());
  for (QWidget* w : std::initializer_list<QWidget*>{FitBox, DitherBox, BrightBox, MonoBox}) w->setEnabled(!exact);
}

}  // namespace tessel
