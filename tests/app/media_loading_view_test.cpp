// The live loading view on a real sound server (tests/tools/with-pulse.sh):
// the frame on show is the one the device's own position puts there, and a
// suspended sink holds the picture with the sound. Qt's PulseAudio sink
// carries its position forward between the server's timing reports, so a
// stall shows only once the next report has come.

#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/loading_view.h"
#include "app/main_form.h"
#include "app/picture_view.h"
#include "app/sound_player.h"
#include "app/window_fixture.h"
#include "app/window_hooks.h"
#include "tape/loading_timeline.h"

namespace tessel::test {
namespace {

void Pactl(const QStringList& args) {
  QProcess pactl;
  pactl.start("pactl", args);
  ASSERT_TRUE(pactl.waitForFinished(5000));
  ASSERT_EQ(pactl.exitCode(), 0) << pactl.readAllStandardError().toStdString();
}

// Samples the view and the device together for `ms`; returns the frames the
// view showed, each checked against the position read just before and after.
std::vector<uint64_t> Follow(const TMainForm& form, const TSoundPlayer& player, int ms) {
  std::vector<uint64_t> shown;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    const int64_t before = player.PlayedUs();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QTest::qWait(20);
    const uint64_t frame = form.LoadingView()->ShownFrame();
    const int64_t after = player.PlayedUs();
    // The ticker looks every 16 ms; a busy machine may hold it back a little.
    EXPECT_GE(frame + 5, TLoadingTimeline::FrameAtUs(before));
    EXPECT_LE(frame, TLoadingTimeline::FrameAtUs(after));
    shown.push_back(frame);
  }
  return shown;
}

TEST(LoadingViewOnTheSoundServer, FollowsTheDeviceAndHoldsWhileTheSinkIsSuspended) {
  TFolder folder;
  std::unique_ptr<TSoundPlayer> player = MakeAudioPlayer();
  TMainForm form(PlainHooks(), *player);
  form.show();
  form.LoadFile(folder.Write("pic.scr", PatternScreen(5)));
  QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
  ASSERT_EQ(form.PlayImageIndex(), 1);
  ASSERT_TRUE(form.SCR->HasOverlay());

  std::vector<uint64_t> shown = Follow(form, *player, 2500);
  EXPECT_GT(shown.back(), shown.front() + 50) << "the picture moves with the sound";

  Pactl({"suspend-sink", "test_sink", "1"});
  // The stream's clock is interpolated until the server's next timing report
  // (about a second apart); on a loaded machine that report can come seconds
  // late, so the picture runs on with the device's position until then. Follow
  // checks every sample against that position; here the picture must stop.
  QElapsedTimer waited;
  waited.start();
  do {
    shown = Follow(form, *player, 1000);
  } while (shown.front() != shown.back() && waited.elapsed() < 20000);
  EXPECT_EQ(shown.front(), shown.back()) << "a stalled sink holds the picture";
  shown = Follow(form, *player, 1000);
  EXPECT_EQ(shown.front(), shown.back()) << "and keeps holding it";
  Pactl({"suspend-sink", "test_sink", "0"});
  shown = Follow(form, *player, 3000);
  EXPECT_GT(shown.back(), shown.front() + 25) << "and it moves on with the sound";

  QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
  EXPECT_FALSE(form.SCR->HasOverlay());
}

}  // namespace
}  // namespace tessel::test
