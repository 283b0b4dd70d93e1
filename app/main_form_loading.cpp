// Loading, the display slots and the modes of the main window.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include "app/button_images.h"
#include "app/file_name_edit.h"
#include "app/frame_image.h"
#include "app/main_form.h"
#include "app/open_dialog.h"
#include "app/picker_form.h"
#include "app/picture_view.h"
#include "foundation/file_errors.h"
#include "foundation/qt/form_helpers.h"
#include "tape/tap_reader.h"

#include <new>

namespace tessel {

namespace {

char DecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  return point.size() == 1 && point[0].unicode() < 128 ? char(point[0].unicode()) : '.';
}

// The readers' messages say what went wrong but not always with which file,
// and the user may not know which file was asked for (a command line, a drop).
// A message that names the file already stays as it is.
std::string LoadErrorText(const char* failure, const std::string& name, std::string message) {
  if (!message.empty() && message.back() != '.') message += '.';
  if (message.find('"' + name + '"') != std::string::npos) return message;
  return std::string(failure) + " \"" + name + "\": " + message;
}

}  // namespace

void TMainForm::LoadFile(const QString& name) {
  const std::string file = name.toStdString();
  try {
    vSlots.LoadFile(file);
  } catch (const EFileError& error) {
    throw EFileError(LoadErrorText("Cannot open", file, error.what()));
  } catch (const EInOutError& error) {
    throw EInOutError(LoadErrorText("Cannot load", file, error.what()));
  } catch (const std::bad_alloc&) {
    // A tape too large for the memory left: say which file it was.
    throw EFileError(LoadErrorText("Cannot open", file, "there is not enough memory to read it"));
  }
}

void TMainForm::OpenFile(const QString& name) {
  Guarded([&] { LoadFile(name); });
}

int TMainForm::Mode() const {
  int base = 1;
  if (Inverted->isChecked())
    base = 4;
  else if (Optimized->isChecked())
    base = !V2->isHidden() && V2->isEnabled() && V2->isChecked() ? 3 : 2;
  return Monochrome->isChecked() ? base + 4 : base;
}

void TMainForm::SetMode(int mode) {
  const int base = mode > 4 ? mode - 4 : mode;
  SetChecked(base == 1 ? Original : base == 4 ? Inverted : Optimized, true, false);
  SetChecked(V2, base == 3, false);
  // The one run of ModeChanged: Monochrome's click handler.
  SetChecked(Monochrome, mode > 4, true);
}

void TMainForm::ModeChanged() {
  V2->setEnabled(Optimized->isChecked());
  const int m = Mode();
  const TScreen& slot = vSlots.Select(m);
  BitCount->setText(QString::fromStdString(vSlots.BitCountText(m, DecimalSeparator())));
  if (!Timer->isActive()) {
    if (slot.B1)
      SCR->Show(FrameImage(*slot.B1));
    else
      SCR->Clear();
  }
  UpdateAudioButtons();
}

void TMainForm::TimerTimer() {
  if (const Frame* frame = vSlots.FlashTick(Mode())) SCR->Show(FrameImage(*frame));
}

void TMainForm::FileNameClickBtn() {
  if (!OpenDialog) OpenDialog = std::make_unique<TOpenDialog>(this);
  OpenDialog->Prepare(Hooks.ReadFolder("LoadDir", Hooks.ProgramFolder()));
  if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty()) return;
  const QString chosen = OpenDialog->selectedFiles().constFirst();
  Hooks.WriteFolder("LoadDir", QFileInfo(chosen).absolutePath() + '/');
  // A file that cannot be read is reported here as a dropped one is.
  LoadFile(chosen);
}

void TMainForm::DropFiles(const QStringList& files) {
  DroppedFile = files.constFirst();
  // Posted, so the load runs after the drop has returned to the dragging program.
  PostMessage(LoadDroppedMessage);
}

void TMainForm::customEvent(QEvent* event) {
  if (event->type() == TMessageEvent::EventType() && static_cast<TMessageEvent*>(event)->Msg == LoadDroppedMessage)
    Guarded([this] { LoadFile(DroppedFile); });
  else
    TFormOperations<QWidget>::customEvent(event);
}

void TMainForm::FileNameShown(const std::string& name) { FileName->SetText(QString::fromStdString(name)); }

void TMainForm::ScreensCleared() {
  Timer->stop();
  UpdateAudioButtons();
}

void TMainForm::ScreenInstalled() {
  SetMode(1);
  if (vSlots.HasFlash())
    Timer->start();
  else
    Timer->stop();
  UpdateAudioButtons();
}

void TMainForm::BlockNameSet(const TSpeccyName& name) {
  BlockName->setText(QString::fromStdString(SpeccyNameText(name)));
  CodeLbl->show();
}

void TMainForm::ScreenShown() { SCRResize(); }

const TTAPBlock* TMainForm::PickBlock(const TAP& tape) { return PickerForm ? PickerForm->Pick(tape) : nullptr; }

}  // namespace tessel
