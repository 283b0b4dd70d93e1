#pragma once
// A main window on the offscreen display with its dialogs, a scripted sound
// player and captured messages and settings.

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/hex_form.h"
#include "app/main_form.h"
#include "app/picker_form.h"
#include "app/sound_player.h"
#include "app/window_fixture.h"

namespace tessel::test {

class TFakePlayer : public TSoundPlayer {
 public:
  void Play(std::shared_ptr<const TWaveFile> wave) override;
  void Stop() override {
    Wave.reset();
    ++Stops;
  }
  bool Advancing() const override { return Wave && StillAdvancing; }
  int64_t PlayedUs() const override { return Wave ? Position : -1; }

  std::shared_ptr<const TWaveFile> Wave;  // what is playing, kept like the real output
  int Plays = 0, Stops = 0;
  bool Refuse = false;
  bool StillAdvancing = false;
  int64_t Position = 0;  // µs sounded of the playing image
};

class MainFormTest : public ::testing::Test {
 protected:
  MainFormTest();
  ~MainFormTest() override;

  // Runs `act` as soon as a modal dialog is up (the next pass of the event loop).
  void WhenModal(std::function<void()> act);
  QString LoadScreen(const QString& name, const Bytes& bytes);
  // The save dialog answered by the test: the request is kept in Asked, the
  // answer given (the request's first filter unless `filter` names one).
  void Answer(const QString& file, int zoom = 1, const QString& filter = {});
  TSaveRequest Asked;
  // The settings written through the hooks, by ident.
  std::map<QString, QString> Settings;
  QStringList Errors;
  TFolder Folder;
  TFakePlayer Player;
  TWindowHooks Hooks;
  std::unique_ptr<TPickerForm> Picker;
  std::unique_ptr<THexForm> Hex;
  std::unique_ptr<TMainForm> Form;
};

}  // namespace tessel::test
