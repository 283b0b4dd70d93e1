#pragma once
// The open dialog for screen files, tapes, snapshots and archives, with a
// preview of the file under the cursor.

#include <QFileDialog>

namespace tessel {

class TPictureView;

class TOpenDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit TOpenDialog(QWidget* parent = nullptr);

  // Sets the filters, the first one chosen, and the starting folder.
  void Prepare(const QString& folder);
  // Shows the preview of `path` (empty when it has none); run on every cursor move.
  void PreviewFile(const QString& path);
  // Previews the one file the dialog would open now, or nothing.
  void PreviewSelection();

  TPictureView* Preview;

 protected:
  void done(int result) override;
};

// A folder as a dialog's starting point: no trailing "/" except for the root.
QString DialogFolder(const QString& folder);

}  // namespace tessel
