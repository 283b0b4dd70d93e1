// The images of the play and record buttons, enabled and disabled.
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/button_images.h"
#include "app/main_form_fixture.h"

namespace tessel::test {
namespace {

struct TInk {
  int MaxAlpha = 0;
  int MaxColourfulness = 0;  // the largest spread between a pixel's channels
};

TInk InkOf(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  TInk ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qAlpha(p) == 0) continue;
      ink.MaxAlpha = std::max(ink.MaxAlpha, qAlpha(p));
      const int spread = std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
      ink.MaxColourfulness = std::max(ink.MaxColourfulness, spread);
    }
  return ink;
}

TEST(ButtonImages, DisabledImagesAreGreyAndFaded) {
  for (TButtonImage image : {ImagePlay, ImageStopBlue, ImageNoRecord, ImageRecord})
    for (int size : {16, 24, 32}) {
      SCOPED_TRACE(testing::Message() << "image " << image << " size " << size);
      const QIcon icon = ButtonImage(image);
      const TInk normal = InkOf(icon.pixmap(size, size, QIcon::Normal));
      const TInk disabled = InkOf(icon.pixmap(size, size, QIcon::Disabled));
      ASSERT_GT(normal.MaxAlpha, 0);
      EXPECT_GT(disabled.MaxAlpha, 0);
      EXPECT_LE(disabled.MaxAlpha, normal.MaxAlpha / 2);
      EXPECT_LE(disabled.MaxColourfulness, 2);
    }
}

TEST_F(MainFormTest, ADisabledPlayButtonShowsNoGreenArrow) {
  ASSERT_FALSE(Form->PlayBtn->isEnabled());
  const QSize size = Form->PlayBtn->iconSize();
  const TInk enabled = InkOf(Form->PlayBtn->icon().pixmap(size, QIcon::Normal));
  const TInk disabled = InkOf(Form->PlayBtn->icon().pixmap(size, QIcon::Disabled));
  EXPECT_GT(enabled.MaxColourfulness, 100);
  EXPECT_LE(disabled.MaxColourfulness, 2);
}

}  // namespace
}  // namespace tessel::test
