// The window on the real audio output of a machine without a sound server.
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/main_form.h"
#include "app/hex_form.h"
#include "app/picker_form.h"
#include "app/sound_player.h"
#include "app/window_fixture.h"

namespace tessel::test {
namespace {

TEST(MainFormSound, WithoutAnOutputPlayIsRefusedWithTheReason) {
  // No server behind this socket: the output has no device to offer.
  qputenv("PULSE_SERVER", "unix:/nonexistent/tessel-test.sock");
  TFolder folder;
  QStringList errors;
  TWindowHooks hooks = PlainHooks();
  hooks.ErrorMessage = [&](const QString& message) { errors << message; };
  std::unique_ptr<TSoundPlayer> player = MakeAudioPlayer();
  TPickerForm picker(hooks);
  THexForm hex(hooks);
  TMainForm form(hooks, picker, hex, *player);
  form.LoadFile(folder.Write("s.scr", Screen(0, 0x38)));
  QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Cannot play audio: Error ")) << errors[0].toStdString();
  EXPECT_EQ(form.PlayImageIndex(), 0);
  EXPECT_FALSE(form.OffTimer->isActive());
}

}  // namespace
}  // namespace tessel::test
