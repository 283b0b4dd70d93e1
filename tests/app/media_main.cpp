// The media tests need a QGuiApplication (fonts, audio devices); without a
// display they run on the offscreen platform.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "foundation/end_process.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int code = 0;
  {
    QGuiApplication app(argc, argv);
    code = RUN_ALL_TESTS();
  }
  // Ended as the program ends: Qt Multimedia's own end can abort a process
  // that played sound.
  tessel::EndProcess(code);
}
