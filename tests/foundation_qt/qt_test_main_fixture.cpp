// The test program's own main: a QApplication on the offscreen platform, with
// QStandardPaths in test mode so nothing touches the user's real settings.
// The gtest_main library's main is not linked in because this one exists.

#include "foundation_qt/child_dump_fixture.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (tessel::test::ChildDumpRequested(tessel::test::TChildMoment::BeforeApplication))
    return tessel::test::DumpProgramCommandLine();
  QApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  if (tessel::test::ChildDumpRequested(tessel::test::TChildMoment::AfterApplication))
    return tessel::test::DumpProgramCommandLine();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
