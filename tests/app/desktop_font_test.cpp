// The windows take the desktop's own font family at the size their fixed
// layouts were drawn for, and every caption still fits the place it has.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/main_form_fixture.h"

namespace tessel::test {
namespace {

QString Shown(QString text) { return text.remove('&'); }

// The width a caption needs beside what else its control draws.
int Needed(const QWidget& control, const QString& text) {
  const int caption = control.fontMetrics().horizontalAdvance(Shown(text));
  if (qobject_cast<const QCheckBox*>(&control) || qobject_cast<const QRadioButton*>(&control)) {
    QStyleOptionButton option;
    option.initFrom(&control);
    const auto metric = qobject_cast<const QCheckBox*>(&control) ? QStyle::PM_IndicatorWidth
                                                                  : QStyle::PM_ExclusiveIndicatorWidth;
    return caption + control.style()->pixelMetric(metric, &option, &control) +
           control.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, &control);
  }
  return caption;
}

void ExpectCaptionsFit(const QWidget& window) {
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || !label->isVisibleTo(&window) || label->wordWrap()) continue;
    EXPECT_LE(Needed(*label, label->text()), label->contentsRect().width())
        << window.objectName().toStdString() << "." << label->objectName().toStdString() << ": "
        << label->text().toStdString();
  }
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty() || !button->isVisibleTo(&window)) continue;
    EXPECT_LE(Needed(*button, button->text()), button->width())
        << window.objectName().toStdString() << "." << button->objectName().toStdString() << ": "
        << button->text().toStdString();
  }
}

TEST_F(MainFormTest, TheWindowsTakeTheDesktopsFontAndTheirCaptionsFit) {
  const QString desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  for (const QWidget* window : {static_cast<QWidget*>(Form.get()), static_cast<QWidget*>(Picker.get()),
                                static_cast<QWidget*>(Hex.get())}) {
    SCOPED_TRACE(window->objectName().toStdString());
    EXPECT_EQ(window->font().family(), desktop);
    EXPECT_NE(window->font().family(), "Segoe UI");
  }
  EXPECT_EQ(Form->font().pointSizeF(), 9.0);
  ExpectCaptionsFit(*Form);
  ExpectCaptionsFit(*Picker);
  ExpectCaptionsFit(*Hex);
}

}  // namespace
}  // namespace tessel::test
