// Loading, the display slots and the modes of the main window.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "app/button_images.h"
#include "app/file_name_edit.h"
#include "app/frame_image.h"
#include "app/main_form.h"
#include "app/open_dialog.h"
#include "app/picker_form.h"
#include "app/picture_view.h"
#include "app/status_line.h"
#include "foundation/file_errors.h"
#include "foundation/qt/silent_abort.h"
#include "foundation/qt/form_helpers.h"
#include "screen/display_modes.h"
#include "tape/screen_signal.h"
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
  LastTried = name;
  StatusLine->Clear();
  bool shown = false;
  try {
    shown = vSlots.LoadFile(file);
  } catch (const EFileError& error) {
    const std::string message = LoadErrorText("Cannot open", file, error.what());
    ReportLoadError(message);
    throw EFileError(message);
  } catch (const EInOutError& error) {
    const std::string message = LoadErrorText("Cannot load", file, error.what());
    ReportLoadError(message);
    throw EInOutError(message);
  } catch (const std::bad_alloc&) {
    // A tape too large for the memory left: say which file it was.
    const std::string message = LoadErrorText("Cannot open", file, "there is not enough memory to read it");
    ReportLoadError(message);
    throw EFileError(message);
  } catch (const ESilentAbort&) {
    throw;
  } catch (const std::exception& error) {
    // Whatever a reader raised: the same rule, the screen on display stays.
    const std::string message = LoadErrorText("Cannot load", file, error.what());
    ReportLoadError(message);
    throw EInOutError(message);
  }
  // Nothing to show: the status line says why, the screen on display stays.
  if (!shown) {
    UpdateTitle();
    UpdateActions();
    return;
  }
  LoadDone();
}

void TMainForm::OpenFile(const QString& name) {
  Guarded([&] { LoadFile(name); });
}

void TMainForm::OpenFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  BrowseList = files.size() > 1 ? files : QStringList();
  OpenFile(files.constFirst());
}

// Browsing shows a file's first screen without asking; Alt+Page Down goes on
// through the others.
void TMainForm::BrowseTo(const QString& name, int screen) {
  vSlots.WantedScreen = screen;
  try {
    LoadFile(name);
    vSlots.WantedScreen = 0;
  } catch (const ESilentAbort&) {
  } catch (const EFileError&) {
  } catch (const EInOutError&) {
    // Already on the status line.
  } catch (const std::exception& error) {
    StatusLine->SetMessage(QString::fromStdString(error.what()), TStatusKind::Error);
  }
  vSlots.WantedScreen = 0;
}

void TMainForm::StepScreen(int step) {
  const int total = vSlots.ScreenTotal();
  if (total <= 1) {
    StatusLine->SetMessage("The file on display holds one screen.", TStatusKind::Warning);
    return;
  }
  const int next = vSlots.ScreenNumber() + step;
  if (next < 1 || next > total) {
    StatusLine->SetMessage(QString("No %1 screen in this file.").arg(step > 0 ? "next" : "previous"),
                           TStatusKind::Warning);
    return;
  }
  BrowseTo(QString::fromStdString(vSlots.Slot(1).FileName), next);
}

// The slots still hold the screen shown before; so must the name box, or Save
// would seem to write the file that failed.
void TMainForm::ReportLoadError(const std::string& message) {
  StatusLine->SetMessage(QString::fromStdString(message), TStatusKind::Error);
  FileName->SetText(QString::fromStdString(vSlots.Slot(1).FileName));
  UpdateTitle();
  UpdateActions();
}

void TMainForm::LoadDone() {
  vRecent.Add(QString::fromStdString(vSlots.Slot(1).FileName));
  Hooks.WriteRecent(vRecent.Files());
  // The picture's shortcuts work from here on, not the name box's editing keys.
  if (!FullScreen) SCR->setFocus(Qt::OtherFocusReason);
  ShowPictureState();
  NoteUnsavable();
  UpdateTitle();
  UpdateActions();
}

void TMainForm::LoadFailed(const std::string& message) {
  StatusLine->SetMessage(QString::fromStdString(message), TStatusKind::Error);
}

void TMainForm::LoadCancelled(const std::string& message) {
  StatusLine->SetMessage(QString::fromStdString(message), TStatusKind::None);
}

void TMainForm::LoadWarning(const std::string& message) {
  StatusLine->SetMessage(QString::fromStdString(message), TStatusKind::Warning);
}

void TMainForm::UpdateTitle() {
  if (!vSlots.Loaded()) {
    setWindowTitle(vBaseCaption);
    return;
  }
  QString name = QFileInfo(QString::fromStdString(vSlots.Slot(1).FileName)).fileName();
  if (vSlots.ScreenTotal() > 1)
    name += QString(" (screen %1 of %2)").arg(vSlots.ScreenNumber()).arg(vSlots.ScreenTotal());
  setWindowTitle(name + QString::fromUtf8(" \u2014 ") + vBaseCaption);
}

int TMainForm::Mode() const {
  const auto usable = [](const QCheckBox* box) { return !box->isHidden() && box->isEnabled() && box->isChecked(); };
  int base = 1;
  if (Inverted->isChecked())
    base = 4;
  else if (Optimized->isChecked() && usable(Fewest))
    return Monochrome->isChecked() ? FewestBitsMode + 1 : FewestBitsMode;
  else if (Optimized->isChecked())
    base = usable(V2) ? 3 : 2;
  return Monochrome->isChecked() ? base + 4 : base;
}

void TMainForm::SetMode(int mode) {
  const int base = BaseMode(mode);
  SetChecked(base == 1 ? Original : base == 4 ? Inverted : Optimized, true, false);
  SetChecked(V2, base == 3, false);
  SetChecked(Fewest, base == FewestBitsMode, false);
  // The one run of ModeChanged: Monochrome's click handler.
  SetChecked(Monochrome, IsMonochromeMode(mode), true);
}

void TMainForm::VariantClick(QCheckBox* clicked, QCheckBox* other) {
  if (clicked->isChecked()) SetChecked(other, false, false);
  ModeChanged();
}

void TMainForm::ModeChanged() {
  V2->setEnabled(Optimized->isChecked());
  Fewest->setEnabled(Optimized->isChecked());
  const int m = Mode();
  const TScreen& slot = vSlots.Select(m);
  BitCount->setText(QString::fromStdString(vSlots.BitCountText(m, DecimalSeparator())));
  UpdatePlayTime();
  if (!Timer->isActive()) {
    if (slot.B1)
      SCR->Show(FrameImage(*slot.B1));
    else
      SCR->Clear();
  }
  UpdateAudioButtons();
  UpdateModeFocus();
}

// Tab enters the mode group at its checked radio button, as in any group of
// radio buttons; the arrow keys move between them.
void TMainForm::UpdateModeFocus() {
  QRadioButton* radios[] = {Original, Optimized, Inverted};
  const bool anyChecked = std::any_of(std::begin(radios), std::end(radios), [](auto* r) { return r->isChecked(); });
  for (QRadioButton* radio : radios) {
    const bool entry = radio->isChecked() || (!anyChecked && radio == Original);
    radio->setFocusPolicy(entry ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

void TMainForm::TimerTimer() {
  if (const Frame* frame = vSlots.FlashTick(Mode())) SCR->Show(FrameImage(*frame));
}

void TMainForm::FileNameClickBtn() {
  if (!OpenDialog) OpenDialog = std::make_unique<TOpenDialog>(this);
  OpenDialog->Prepare(Hooks.ReadFolder("LoadDir", DialogStartFolder()));
  if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty()) return;
  const QString chosen = OpenDialog->selectedFiles().constFirst();
  Hooks.WriteFolder("LoadDir", QFileInfo(chosen).absolutePath() + '/');
  // A file that cannot be read is reported here as a dropped one is.
  LoadFile(chosen);
}

void TMainForm::DropFiles(const QStringList& files) {
  DroppedFiles = files;
  // Posted, so the load runs after the drop has returned to the dragging program.
  PostMessage(LoadDroppedMessage);
}

void TMainForm::customEvent(QEvent* event) {
  if (event->type() == TMessageEvent::EventType() && static_cast<TMessageEvent*>(event)->Msg == LoadDroppedMessage)
    OpenFiles(DroppedFiles);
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
  // No "Code:" without a name, nor over the picture in full screen.
  CodeLbl->setVisible(!FullScreen && !BlockName->text().trimmed().isEmpty());
  UpdatePlayTime();
}

// The bit-count line times the screen's bytes only; Play sounds leaders,
// header, pauses and whole-sample pulses as well, so its tooltip says how long
// the whole signal plays.
void TMainForm::UpdatePlayTime() {
  const TScreen& slot = vSlots.Slot(Mode());
  if (slot.Data.empty()) {
    BitCount->setToolTip({});
    return;
  }
  const double seconds = double(ScreenSignalSamples(slot.Data, vSlots.SpeccyName(), PlayRate)) / PlayRate;
  BitCount->setToolTip(QString("plays %1 s").arg(seconds, 0, 'f', 1).replace('.', QChar(DecimalSeparator())));
}

void TMainForm::ScreenShown() { SCRResize(); }

const TTAPBlock* TMainForm::PickBlock(const TAP& tape) {
  if (!PickerForm) return nullptr;
  PickerForm->FileName = QFileInfo(LastTried).fileName();
  return PickerForm->Pick(tape);
}

int TMainForm::PickScreen(const std::vector<TPickerEntry>& entries, const std::string& kind) {
  if (!PickerForm) return -1;
  PickerForm->FileName = QFileInfo(LastTried).fileName();
  return PickerForm->PickEntry(entries, QString::fromStdString(kind));
}

}  // namespace tessel
