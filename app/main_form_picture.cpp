// A picture on display: the import bar follows it, and its changes convert
// the picture again at once, in the mode on display.
#include <QFileInfo>

#include <cstdio>

#include "app/import_bar.h"
#include "app/main_form.h"
#include "app/status_line.h"

namespace tessel {

namespace {

QString DitherText(TDither dither) {
  static const char* const Texts[] = {"no dithering", "Bayer 4x4", "Bayer 8x8", "Floyd-Steinberg", "Atkinson"};
  return Texts[std::size_t(dither)];
}

// "art.png: a Spectrum screen, read exactly." or "photo.jpg: converted with
// Floyd-Steinberg, mean error 0.071 (OKLab)."
QString PictureText(const QString& file, const TPictureFile& picture) {
  if (picture.Exact) return file + ": a Spectrum screen, read exactly.";
  char error[32];
  std::snprintf(error, sizeof error, "%.3f", picture.MeanError);
  QString text = file + ": converted with " + DitherText(picture.Options.Dither) + ", mean error " + error + " (OKLab)";
  if (!picture.BrokenCells.empty())
    text += QString("; %1 cells off the Spectrum's rules, the first column %2, row %3")
                .arg(picture.BrokenCells.size())
                .arg(picture.BrokenCells.front().Column)
                .arg(picture.BrokenCells.front().Row);
  return text + '.';
}

}  // namespace

void TMainForm::ShowPictureState() {
  const std::optional<TPictureFile>& picture = vSlots.Picture();
  ImportBar->setVisible(picture.has_value() && !FullScreen);
  if (!picture) return;
  ImportBar->SetOptions(picture->Options);
  ImportBar->SetExact(picture->Exact);
  const QString file = QFileInfo(QString::fromStdString(vSlots.Slot(1).FileName)).fileName();
  if (StatusLine->Message().isEmpty()) StatusLine->SetMessage(PictureText(file, *picture), TStatusKind::None);
}

void TMainForm::ImportChanged() {
  if (!vSlots.Picture()) return;
  const int mode = Mode();
  vSlots.ImportOptions = ImportBar->Options();
  vSlots.ReimportPicture();
  SetMode(mode);
  StatusLine->Clear();
  ShowPictureState();
  NoteUnsavable();
  UpdateActions();
}

}  // namespace tessel
