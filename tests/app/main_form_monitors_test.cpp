// Zoom and restored places on two monitors of different sizes: the window
// stays whole on the monitor it is on. Each case runs in a child process on
// the offscreen platform with two screens.
#include <QCoreApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "app/main_form_fixture.h"
#include "app/picture_view.h"
#include "foundation/qt/window_pos.h"

namespace tessel::test {
namespace {

const char* const TwoMonitors = R"({"screens":[
 {"name":"Left","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
 {"name":"Right","x":1920,"y":0,"width":1024,"height":768,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";

void RunChild(const char* test) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TESSEL_TEST_SCREENS", TwoMonitors);
  env.insert("TESSEL_TEST_CHILD", "1");
  env.remove("GTEST_FILTER");
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=MonitorsChild.") + test});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.") && !output.contains("SKIPPED")) << output.toStdString();
}

TEST(TwoMonitors, ZoomStaysWholeOnTheSmallerMonitor) { RunChild("ZoomOnTheRight"); }
TEST(TwoMonitors, APlaceOffEveryMonitorComesBackOntoTheNearest) { RunChild("RestoredOffEveryMonitor"); }

class MonitorsChild : public MainFormTest {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("TESSEL_TEST_CHILD")) GTEST_SKIP() << "runs only in a child of TwoMonitors";
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
  }
  static QRect Right() { return QGuiApplication::screens().at(1)->availableGeometry(); }
};

TEST_F(MonitorsChild, ZoomOnTheRight) {
  Form->move(Right().x() + 200, 150);
  LoadScreen("z.scr", PatternScreen(1));
  // x5 needs 1458 x 1113: on the 1024 x 768 monitor the largest that fits is x3.
  QTest::keyClick(Form->SCR, Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(Form->SCR->size(), QSize(768, 576));
  EXPECT_EQ(Form->SCR->Zoom(), 300);
  EXPECT_TRUE(Right().contains(Form->frameGeometry())) << Form->frameGeometry().x() << "," << Form->frameGeometry().y();
  EXPECT_EQ(Form->LargestZoom(), 3);
}

TEST_F(MonitorsChild, RestoredOffEveryMonitor) {
  Form.reset();
  Hooks.LoadWindowPos = [](QWidget& window) { ApplyPlacement(window, "5000,100,690,537"); };
  Form = std::make_unique<TMainForm>(Hooks, *Picker, *Hex, Player);
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  EXPECT_EQ(Form->geometry(), QRect(Right().right() + 1 - 690, 100, 690, 537));
}

}  // namespace
}  // namespace tessel::test
