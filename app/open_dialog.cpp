#include "app/open_dialog.h"

#include <QGridLayout>

#include "app/frame_image.h"
#include "app/picture_view.h"
#include "app/screen_preview.h"

namespace tessel {

namespace {

// Name filters match by letter case on Linux; the sets take .scr, .SCR and .Scr alike.
const QStringList Filters = {"All supported files (*.[sS][cC][rR] *.[tT][aA][pP])", "All files (*)"};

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
  // Room for the list and a preview at twice the Spectrum's size.
  resize(std::max(width(), 640 + 2 * Frame::Width), std::max(height(), 480));
  connect(this, &QFileDialog::currentChanged, this, &TOpenDialog::PreviewFile);
  connect(Preview, &TPictureView::Resized, this, [this] {
    Preview->SetZoom(
        std::max(1, std::min(Preview->width() * 100 / Frame::Width, Preview->height() * 100 / Frame::Height)));
  });
}

void TOpenDialog::Prepare(const QString& folder) {
  setNameFilters(Filters);
  selectNameFilter(Filters.front());
  setDirectory(DialogFolder(folder));
  Preview->Clear();
}

void TOpenDialog::PreviewFile(const QString& path) {
  if (const std::optional<Frame> frame = PreviewFrame(path.toStdString()))
    Preview->Show(FrameImage(*frame));
  else
    Preview->Clear();
}

QString DialogFolder(const QString& folder) {
  QString result = folder;
  while (result.size() > 1 && result.endsWith('/')) result.chop(1);
  return result;
}

}  // namespace tessel
