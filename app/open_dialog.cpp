#include "app/open_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QListView>
#include <QScreen>

#include "app/frame_image.h"
#include "app/name_filter.h"
#include "app/picture_view.h"
#include "app/screen_preview.h"

namespace tessel {

namespace {

const QStringList Filters = {
    NameFilter("All screens and tapes", {"scr", "tap", "tzx", "sna", "z80", "zip", "png", "gif", "jpg", "jpeg", "bmp"}),
    NameFilter("Screen files", {"scr"}),
    NameFilter("Tapes", {"tap", "tzx"}),
    NameFilter("Snapshots", {"sna", "z80"}),
    NameFilter("ZIP archives", {"zip"}),
    NameFilter("Pictures", {"png", "gif", "jpg", "jpeg", "bmp"}),
    "All files (*)",
};

}  // namespace

TOpenDialog::TOpenDialog(QWidget* parent) : QFileDialog(parent), Preview(new TPictureView(this)) {
  setObjectName("OpenDialog");
  setOption(QFileDialog::DontUseNativeDialog);
  setOption(QFileDialog::HideNameFilterDetails);
  setWindowTitle("Load Screen / Tape file");
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  Preview->setObjectName("Preview");
  Preview->SetSmooth(true);
  Preview->SetBackground(palette().color(QPalette::Window));
  Preview->setMinimumSize(256, 192);
  Preview->AcceptFiles = nullptr;
  if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(Preview, 0, grid->columnCount(), grid->rowCount(), 1);
  // Room for the list and a preview at twice the Spectrum's size where the
  // screen has it; on a 1024 x 768 screen the dialog still fits, frame and all.
  QSize wanted(std::max(width(), 640 + 2 * Frame::Width), std::max(height(), 480));
  if (const QScreen* monitor = screen()) wanted = wanted.boundedTo(monitor->availableGeometry().size() - QSize(64, 96));
  resize(wanted.expandedTo(minimumSizeHint()));
  connect(this, &QFileDialog::currentChanged, this, &TOpenDialog::PreviewFile);
  // A file can be selected without moving the cursor (selectFile, a typed
  // name, the selection kept from the last use), which currentChanged misses.
  if (auto* list = findChild<QListView*>("listView"); list && list->selectionModel())
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TOpenDialog::PreviewSelection);
  if (auto* edit = findChild<QLineEdit*>("fileNameEdit"))
    connect(edit, &QLineEdit::textChanged, this, &TOpenDialog::PreviewSelection);
  connect(Preview, &TPictureView::Resized, this, [this] {
    const QSize device = Preview->DeviceSize();
    Preview->SetZoom(std::max(1, std::min(device.width() * 100 / Frame::Width, device.height() * 100 / Frame::Height)));
  });
}

void TOpenDialog::Prepare(const QString& folder) {
  setNameFilters(Filters);
  selectNameFilter(Filters.front());
  setDirectory(DialogFolder(folder));
  PreviewSelection();
}

void TOpenDialog::PreviewFile(const QString& path) {
  if (const std::optional<Frame> frame = PreviewFrame(path.toStdString()))
    Preview->Show(FrameImage(*frame));
  else
    Preview->Clear();
}

void TOpenDialog::PreviewSelection() {
  QStringList files = selectedFiles();
  // An emptied name box selects the folder itself, which stays selected beside
  // the file typed next.
  files.removeIf([](const QString& file) { return !QFileInfo(file).isFile(); });
  if (files.size() == 1)
    PreviewFile(files.front());
  else
    Preview->Clear();
}

void TOpenDialog::done(int result) {
  // The dialog is kept for the next use, so nothing destroys a completion list
  // that was open when Enter accepted the typed name; left showing, it would sit
  // over the main window and take its next click.
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    if (QCompleter* completer = edit->completer(); completer && completer->popup()->isVisible())
      completer->popup()->hide();
  QFileDialog::done(result);
}

QString DialogFolder(const QString& folder) {
  QString result = folder;
  while (result.size() > 1 && result.endsWith('/')) result.chop(1);
  return result;
}

}  // namespace tessel
