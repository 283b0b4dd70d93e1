#include "app/main_form_fixture.h"

#include <QTest>
#include <QTimer>

#include "app/audio_output.h"

namespace tessel::test {

void TFakePlayer::Play(std::shared_ptr<const TWaveFile> wave) {
  if (Refuse) throw EPlaybackException(PlaybackErrorMessage(PlaybackNoDevice, "No audio output device."));
  Wave = std::move(wave);
  ++Plays;
}

MainFormTest::MainFormTest() {
  Hooks = PlainHooks();
  Hooks.ReadFolder = [this](const QString& ident, const QString& def) {
    return Settings.count(ident) ? Settings[ident] : def;
  };
  Hooks.WriteFolder = [this](const QString& ident, const QString& folder) { Settings[ident] = folder; };
  Hooks.ProgramFolder = [this] { return Folder.Path(""); };
  Hooks.ErrorMessage = [this](const QString& message) { Errors << message; };
  Picker = std::make_unique<TPickerForm>(Hooks);
  Hex = std::make_unique<THexForm>(Hooks);
  Form = std::make_unique<TMainForm>(Hooks, *Picker, *Hex, Player);
  Form->move(100, 100);
  Form->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
}

MainFormTest::~MainFormTest() = default;

void MainFormTest::Answer(const QString& file, int zoom, const QString& filter) {
  Form->AskSaveName = [this, file, zoom, filter](const TSaveRequest& request) {
    Asked = request;
    return TSaveChoice{file, zoom, filter.isEmpty() ? request.Filters.value(0) : filter};
  };
}

void MainFormTest::WhenModal(std::function<void()> act) { QTimer::singleShot(0, Form.get(), std::move(act)); }

QString MainFormTest::LoadScreen(const QString& name, const Bytes& bytes) {
  const QString path = Folder.Write(name, bytes);
  Form->LoadFile(path);
  return path;
}

}  // namespace tessel::test
