// Playing, recording and saving the current screen.
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include <algorithm>

#include "app/button_images.h"
#include "app/main_form.h"
#include "app/sound_player.h"
#include "foundation/path_funcs.h"
#include "foundation/qt/form_helpers.h"
#include "foundation/qt/prompts.h"
#include "formats/screen_save.h"
#include "tape/screen_signal.h"

namespace tessel {

namespace {

// The proposed WAV name comes from the tape, so it must not name a folder or
// climb out of the one the dialog shows. Control characters (C0, DEL and the C1
// range the Latin-1 bytes 0x80-0x9F turn into) make names no one can type.
QString SafeFileName(QString name) {
  for (QChar& c : name)
    if (c == '/' || c == '\\' || c.category() == QChar::Other_Control) c = '_';
  if (name == "." || name == ".." || name.isEmpty()) name = "SCREEN$";
  return name;
}

// The stop timer's ticks: the time the samples take (the signal's Length is
// shorter, as every pulse half is rounded to whole samples), plus what the
// sound server may hold back: its buffer, and a start that can lag by more
// than a second.
int SafetyTicks(const TWaveFile& wave, int intervalMs) {
  constexpr int64_t ServerAllowanceUs = 5'000'000;
  const auto& h = wave.Header;
  const int64_t frameBytes = int64_t{h.SampleSize} > 0 ? h.SampleSize : 1;
  const int64_t soundUs = int64_t{h.DataSize} / frameBytes * 1'000'000 / std::max<int64_t>(h.SampleRate, 1);
  const int64_t tickUs = int64_t{intervalMs} * 1000;
  return int((soundUs + ServerAllowanceUs + tickUs - 1) / tickUs);
}

}  // namespace

// A button already showing the image is left alone: setting it again lays
// the button out and paints it anew.
void TMainForm::SetPlayImage(int index) {
  if (index == PlayImage && !PlayBtn->icon().isNull()) return;
  PlayImage = index;
  PlayBtn->setIcon(vButtonImages.at(std::size_t(index)));
}

void TMainForm::SetRecImage(int index) {
  if (index == RecImage && !RecBtn->icon().isNull()) return;
  RecImage = index;
  RecBtn->setIcon(vButtonImages.at(std::size_t(index)));
}

// With no screen there is nothing to play or record: a header that promises
// 6912 bytes followed by none helps nobody. A running sound can still be stopped.
void TMainForm::UpdateAudioButtons() {
  const bool screen = !vSlots.Slot(Mode()).Data.empty();
  PlayBtn->setEnabled(screen || PlayImage == ImageStopBlue);
  RecBtn->setEnabled(screen);
  SetRecImage(screen ? ImageRecord : ImageNoRecord);
  UpdateActions();
}

void TMainForm::PlayBtnClick(QObject* sender) {
  if (PlayImage == ImageStopBlue) {
    Player.Stop();
    OffTimer->stop();
    Playing.reset();
    EndLoading();
  } else {
    const TScreen& slot = vSlots.Slot(Mode());
    if (slot.Data.empty()) return;
    auto wave = std::make_shared<TWaveAudio>(ScreenSignal(slot.Data, vSlots.SpeccyName(), 16, PlayRate));
    if (sender == nullptr) {
      RecordWave(*wave);
      return;
    }
    Player.Play(wave);
    Playing = wave;
    ShowLoading(slot.Data);
    OffTag = SafetyTicks(*wave, OffTimer->interval());
    OffTimer->start();
  }
  SetPlayImage(PlayImage == ImagePlay ? ImageStopBlue : ImagePlay);
  PlayBtn->setToolTip(PlayImage == ImageStopBlue ? "Stop Audio Playback" : "Play Audio File");
  UpdateAudioButtons();
}

void TMainForm::RecBtnClick() {
  if (RecImage != ImageRecord) return;
  // The click without a sender: records while idle, stops while playing.
  ClickButton(PlayBtn, nullptr);
}

// The output ends the sound itself once its last sample has been heard; this
// timer only stops an output that has gone quiet without saying so.
void TMainForm::OffTimerTimer() {
  if (--OffTag > 0) return;
  if (Player.Advancing()) {
    OffTag = 1;
    return;
  }
  ClickButton(PlayBtn, PlayBtn);
}

void TMainForm::RecordWave(const TWaveAudio& wave) {
  const QString folder = Hooks.ReadFolder("SaveDir", DialogStartFolder());
  QString proposed = QString::fromStdString(SpeccyNameText(vSlots.SpeccyName()));
  while (proposed.endsWith(' ')) proposed.chop(1);
  QString name = AskWaveName(folder, SafeFileName(proposed) + ".wav");
  if (name.isEmpty()) return;
  if (!MatchesExtension(QFileInfo(name).fileName().toStdString(), "wav")) {
    name += ".wav";
    // The dialog asked about the name it returned, not about this one.
    if (QFileInfo::exists(name) && !ConfirmNo(QString("\"%1\" already exists. Do you want to replace it?").arg(name)))
      return;
  }
  wave.SaveToFile(name.toStdString());
  Hooks.WriteFolder("SaveDir", QFileInfo(name).absolutePath() + '/');
}

QString TMainForm::RunSaveDialog(const QString& folder, const QString& proposed) {
  QFileDialog dialog(this, "Save Tape Loader Wave File as...");
  dialog.setObjectName("SaveDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix("wav");
  dialog.setNameFilters({"Wave Files (*.wav)", "All Files (*)"});
  dialog.setDirectory(folder);
  dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace tessel
