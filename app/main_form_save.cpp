// Saving the rendering on display: back into its file (one backup a run), or
// as a new file that the window then shows.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include "app/main_form.h"
#include "app/screen_export.h"
#include "foundation/qt/prompts.h"
#include "app/status_line.h"
#include "formats/screen_save.h"
#include "screen/display_modes.h"
#include "screen/save_back.h"

namespace tessel {

namespace {

const QString ArchiveSaveText = "Tessel does not write into archives; use Save As";
const QString PictureSaveText = "A picture is not a Spectrum file; use Save As for a .scr or .tap file";

// Why Save cannot write into the file of slot 1's kind; empty when it can.
QString KindSaveText(TFileKind kind) {
  if (kind == TFileKind::Archive) return ArchiveSaveText;
  if (kind == TFileKind::Image) return PictureSaveText;
  return {};
}

QString ModeText(int mode) {
  const std::string_view name = ModeName(mode);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// The word a copy's proposed name carries for each mode: rose-fewest.scr.
QString ModeSlug(int mode) {
  static const char* const Slugs[] = {"original", "optimized", "v2", "inverted", "fewest"};
  const int base = BaseMode(mode);
  const QString slug = Slugs[base == FewestBitsMode ? 4 : base - 1];
  return IsMonochromeMode(mode) ? slug + "-mono" : slug;
}

// A name beside the file on display that is neither it nor any file there yet.
QString ProposedCopyName(const QString& shown, int mode, const QString& suffix) {
  const QFileInfo file(shown);
  const QString stem = file.completeBaseName() + '-' + ModeSlug(mode);
  QString name = stem + '.' + suffix;
  for (int n = 2; QFileInfo::exists(file.dir().filePath(name)) && n < 1000; ++n)
    name = QString("%1-%2.%3").arg(stem).arg(n).arg(suffix);
  return name;
}

}  // namespace

// Save writes only into the file of the screen on display, never into an
// archive or a picture; the others need a screen.
void TMainForm::UpdateActions() {
  const bool shown = !vSlots.Slot(Mode()).Data.empty();
  const bool fromFile = shown && !vSlots.Slot(1).FileName.empty();
  const QString byKind = fromFile ? KindSaveText(vSlots.Slot(1).Kind) : QString();
  const QString refusal = !byKind.isEmpty() ? byKind : QString::fromStdString(vSlots.SaveRefusal());
  SaveBtn->setEnabled(fromFile && refusal.isEmpty());
  SaveAction->setEnabled(fromFile && refusal.isEmpty());
  SaveBtn->setToolTip(refusal);
  NextScreenAction->setEnabled(vSlots.ScreenTotal() > 1);
  PreviousScreenAction->setEnabled(vSlots.ScreenTotal() > 1);
  for (QAction* action : {SaveAsAction, ExportPngAction, ExportGifAction, CopyAction, HexAction})
    action->setEnabled(shown);
}

// Why Save is off for the screen just loaded, added to what the load said.
void TMainForm::NoteUnsavable() {
  const QString byKind = KindSaveText(vSlots.Slot(1).Kind);
  if (byKind.isEmpty()) return;
  const QString note = byKind + '.';
  if (StatusLine->Message().isEmpty())
    StatusLine->SetMessage(QFileInfo(QString::fromStdString(vSlots.Slot(1).FileName)).fileName() + ": " + note,
                           TStatusKind::None);
  else
    StatusLine->SetMessage(StatusLine->Message() + ' ' + note, StatusLine->Kind());
}

// The copy becomes the file on display: its title, its Save, its backup.
void TMainForm::SaveScreenAs() {
  const int mode = Mode();
  const TScreen& slot = vSlots.Select(mode);
  if (slot.Data.empty()) return;
  const ScreenData data = slot.Data;
  const QString shown = QString::fromStdString(slot.FileName);
  TSaveRequest request;
  request.Title = "Save Screen As";
  request.ObjectName = "SaveAsDialog";
  request.Folder = Hooks.ReadFolder("SaveDir", DialogStartFolder());
  request.Proposed = ProposedCopyName(QDir(request.Folder).filePath(QFileInfo(shown).fileName()), mode,
                                      slot.TAP ? "tap" : "scr");
  request.Filters = slot.TAP ? QStringList{"Tape file (*.tap)", "Screen file (*.scr)"}
                             : QStringList{"Screen file (*.scr)", "Tape file (*.tap)"};
  request.DefaultSuffix = slot.TAP ? "tap" : "scr";
  const TSaveChoice choice = AskSaveName(request);
  if (choice.File.isEmpty()) return;
  // A name of neither kind takes the kind of the file type chosen.
  QString name = choice.File;
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix != "scr" && suffix != "tap") name = WithSuffix(name, choice.Filter.contains("*.tap") ? "tap" : "scr");
  if (!MayWrite(choice.File, name)) return;
  WriteNewFile(name, ScreenFileBytes(name, data, vSlots.SpeccyName()), shown);
  Hooks.WriteFolder("SaveDir", FolderOf(name));
  BrowseTo(name);
  if (QString::fromStdString(vSlots.Slot(1).FileName) == name)
    StatusLine->SetMessage(QString("Saved %1 (mode %2) as %3").arg(QFileInfo(shown).fileName(), ModeText(mode),
                                                                     QFileInfo(name).fileName()),
                           TStatusKind::None);
}

// The backup holds the file as it was before this run: later saves in the
// same run must not replace it with the run's own first save.
void TMainForm::SaveBtnClick() {
  const int mode = Mode();
  const TScreen& slot = vSlots.Slot(mode);
  const QFileInfo file(QString::fromStdString(slot.FileName));
  const QString key = file.canonicalFilePath();
  const bool first = !BackedUp.contains(key);
  SaveScreen(slot, first ? TBackup::Make : TBackup::KeepExisting);
  BackedUp.insert(key);
  const QString backup = QFileInfo(QString::fromStdString(BackupFileName(key.toStdString()))).fileName();
  StatusLine->SetMessage(
      QString("Saved %1 (mode %2); the original is in %3").arg(file.fileName(), ModeText(mode), backup),
      TStatusKind::None);
}

}  // namespace tessel
