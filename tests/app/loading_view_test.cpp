// The live loading view: the display with its border while a sound plays,
// following the player's position, and the normal view back afterwards.
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "app/frame_image.h"
#include "app/loading_fit.h"
#include "app/loading_view.h"
#include "app/main_form_fixture.h"
#include "app/picture_view.h"
#include "screen/display_frame.h"
#include "tape/loading_timeline.h"

namespace tessel::test {
namespace {

const QColor Cyan(0, 205, 205), White(205, 205, 205), Blue(0, 0, 205), Yellow(205, 205, 0);

class LoadingViewTest : public MainFormTest {
 protected:
  void Play() { QTest::mouseClick(Form->PlayBtn, Qt::LeftButton); }
  // The frame the view shows once the player has sounded `us`.
  void PlayTo(int64_t us) {
    Player.Position = us;
    const uint64_t frame = TLoadingTimeline::FrameAtUs(us);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->LoadingView()->ShownFrame() == frame; }, 2000));
  }
  // What the display shows `us` into the signal of `screen`, as RGB.
  QImage Expected(const Bytes& screen, int64_t us) const {
    const TLoadingTimeline timeline(screen, Form->Slots().SpeccyName(), 22050);
    const TLoadingFrame shown = timeline.Frame(TLoadingTimeline::FrameAtUs(us));
    TDisplayFrame display;
    DrawDisplay(display, PartlyLoaded(screen, shown.LoadedBytes), shown.Border, shown.FlashPhase);
    QImage image(TDisplayFrame::Width, TDisplayFrame::Height, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const RGB c = DisplayColor(display.Pixel(x, y));
        image.setPixel(x, y, qRgb(c.R, c.G, c.B));
      }
    return image;
  }
};

// At 200% the window grows by the border (128 x 96) on the full-HD screen,
// the view shows the display as the loader starts (the first edge of the
// leader has turned the border cyan; the screen is as CLS leaves it), then
// follows the player's position into the screen block, and when the sound
// stops the window and the picture are as before.
TEST_F(LoadingViewTest, ShowsTheDisplayWhilePlayingAndTheNormalViewAfter) {
  const Bytes screen = PatternScreen(3);
  LoadScreen("pic.scr", screen);
  const QImage normal = Form->SCR->Picture();
  ASSERT_EQ(Form->size(), QSize(690, 537));
  ASSERT_EQ(Form->SCR->Zoom(), 200);
  Play();
  ASSERT_TRUE(Form->SCR->HasOverlay());
  EXPECT_EQ(Form->size(), QSize(690 + 128, 537 + 96));
  EXPECT_EQ(Form->SCR->size(), QSize(640, 480));
  EXPECT_EQ(Form->SCR->OverlayZoom(), 200);
  QImage shot = Form->SCR->grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 0), Cyan);
  EXPECT_EQ(shot.pixelColor(63, 479), Cyan);
  EXPECT_EQ(shot.pixelColor(64, 48), White);  // the screen's corner, paper white
  EXPECT_EQ(shot.pixelColor(320, 240), White);

  PlayTo(20'000'000);
  EXPECT_EQ(Form->SCR->Overlay(), Expected(screen, 20'000'000));
  shot = Form->SCR->grab().toImage();
  EXPECT_TRUE(shot.pixelColor(0, 0) == Blue || shot.pixelColor(0, 0) == Yellow);
  // The picture waits for the device: with the position held, no frame passes.
  const uint64_t held = Form->LoadingView()->ShownFrame();
  QTest::qWait(120);
  EXPECT_EQ(Form->LoadingView()->ShownFrame(), held);

  Play();  // stop
  EXPECT_FALSE(Form->SCR->HasOverlay());
  EXPECT_EQ(Form->size(), QSize(690, 537));
  EXPECT_EQ(Form->SCR->Zoom(), 200);
  EXPECT_EQ(Form->SCR->Picture(), normal);
  EXPECT_EQ(Form->SCR->grab().toImage().pixelColor(256, 192), Form->SCR->Picture().pixelColor(128, 96));
}

TEST_F(LoadingViewTest, TheEndOfTheSoundBringsTheNormalViewBack) {
  LoadScreen("pic.scr", PatternScreen(4));
  Play();
  ASSERT_TRUE(Form->SCR->HasOverlay());
  Player.Finished();
  EXPECT_FALSE(Form->SCR->HasOverlay());
  EXPECT_EQ(Form->PlayImageIndex(), 0);
  EXPECT_EQ(Form->size(), QSize(690, 537));
}

// At 400% the grown window (1458 x 1093) would not fit on the 1080-line
// screen: the window stays and the display shows one step smaller.
TEST_F(LoadingViewTest, AWindowThatCannotGrowShowsItOneStepSmaller) {
  LoadScreen("pic.scr", PatternScreen(5));
  Form->ZoomWindow(4);
  const QRect before = Form->geometry();
  ASSERT_EQ(Form->SCR->Zoom(), 400);
  Play();
  EXPECT_EQ(Form->geometry(), before);
  EXPECT_EQ(Form->SCR->OverlayZoom(), 300);
  Play();
  EXPECT_EQ(Form->geometry(), before);
  EXPECT_EQ(Form->SCR->Zoom(), 400);
}

// Near the screen's bottom right corner the grown window moves up and left to
// stay on the work area, and goes back to its place afterwards; a window the
// user has sized meanwhile keeps that size.
TEST_F(LoadingViewTest, AGrownWindowStaysOnTheWorkAreaAndGoesBack) {
  LoadScreen("pic.scr", PatternScreen(6));
  const QRect work = Form->screen()->availableGeometry();
  Form->move(work.right() - 700, work.bottom() - 520);
  const QRect before = Form->geometry();
  Play();
  EXPECT_EQ(Form->frameGeometry().bottom(), work.bottom());
  EXPECT_EQ(Form->frameGeometry().right(), work.right());
  Play();
  EXPECT_EQ(Form->geometry(), before);

  Play();
  Form->resize(900, 700);
  Play();
  EXPECT_EQ(Form->size(), QSize(900, 700));
}

// The FLASH timer and a mode change keep their picture underneath; the
// normal view returns with the current mode's.
TEST_F(LoadingViewTest, ModeChangesWhilePlayingShowAfterwards) {
  LoadScreen("pic.scr", PatternScreen(7));
  Play();
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  Form->TimerTimer();
  EXPECT_TRUE(Form->SCR->HasOverlay());
  EXPECT_EQ(Form->SCR->Overlay().size(), QSize(320, 240));
  Play();
  EXPECT_EQ(Form->SCR->Picture(), FrameImage(*Form->Slots().Slot(4).B1));
}

struct TFitCase {
  QSize View;
  int Zoom;
  QSize Frame, Work;
  QSize Grow;
  int Shown;
};

TEST(LoadingFit, GrowsWhenItFitsElseShrinksOneStep) {
  const TFitCase cases[] = {
      {{512, 384}, 200, {690, 517}, {1920, 1080}, {128, 96}, 200},  // grows
      {{700, 500}, 200, {878, 633}, {1920, 1080}, {0, 0}, 200},     // room already
      {{660, 384}, 200, {838, 517}, {1920, 1080}, {0, 96}, 200},    // taller only
      {{1024, 768}, 400, {1202, 901}, {1920, 1080}, {0, 0}, 300},   // too tall to grow
      {{512, 384}, 200, {690, 517}, {800, 600}, {0, 0}, 100},
      {{1280, 960}, 500, {1458, 1093}, {1920, 1440}, {320, 240}, 500},
      {{1280, 960}, 500, {1458, 1093}, {1600, 1200}, {0, 0}, 400},
      {{1920, 1000}, 700, {2098, 1133}, {2100, 1200}, {0, 0}, 4 * 100},  // the view holds 4x only
      {{300, 200}, 100, {478, 333}, {400, 300}, {0, 0}, 100},            // never below 100%
  };
  for (const TFitCase& c : cases) {
    const TLoadingFit fit = FitLoadingView(c.View, c.Zoom, c.Frame, c.Work);
    EXPECT_EQ(fit.Grow, c.Grow) << c.View.width() << "x" << c.View.height() << " at " << c.Zoom;
    EXPECT_EQ(fit.Zoom, c.Shown) << c.View.width() << "x" << c.View.height() << " at " << c.Zoom;
  }
}

}  // namespace
}  // namespace tessel::test
