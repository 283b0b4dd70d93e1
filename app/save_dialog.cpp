#include "app/save_dialog.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include "app/name_filter.h"

namespace tessel {

TSaveChoice RunSaveDialog(QWidget* parent, const TSaveRequest& request) {
  QFileDialog dialog(parent, request.Title);
  dialog.setObjectName(request.ObjectName);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The dialog lists files by each filter's any-case form, so that a folder's
  // GAME.TAP is there to replace; the caller hears back its own filter.
  QStringList shown;
  for (const QString& filter : request.Filters) shown << AnyCaseFilter(filter);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(shown);
  dialog.setDefaultSuffix(request.DefaultSuffix);
  dialog.setDirectory(request.Folder);
  dialog.selectFile(request.Proposed);
  QSpinBox* zoom = nullptr;
  if (request.Zoom > 0) {
    zoom = new QSpinBox(&dialog);
    zoom->setObjectName("Zoom");
    zoom->setRange(1, 8);
    zoom->setValue(request.Zoom);
    zoom->setSuffix(QStringLiteral(" x"));
    auto* label = new QLabel(QStringLiteral("&Zoom:"), &dialog);
    label->setBuddy(zoom);
    // The dialog's grid ends in the rows of the name and the file types.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      const int row = grid->rowCount();
      grid->addWidget(label, row, 0);
      grid->addWidget(zoom, row, 1, Qt::AlignLeft);
    }
  }
  // The filter's own suffix for a name typed without one.
  // With the details hidden Qt names a filter by its title alone.
  const auto requested = [&](const QString& chosen) {
    for (const QString& filter : request.Filters)
      if (filter.section(" (", 0, 0) == chosen.section(" (", 0, 0)) return filter;
    return chosen;
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
    const QString filter = requested(chosen);
    const qsizetype star = filter.indexOf("*.");
    if (star >= 0) dialog.setDefaultSuffix(filter.mid(star + 2).section(QRegularExpression("[ )]"), 0, 0));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return {dialog.selectedFiles().constFirst(), zoom ? zoom->value() : 1, requested(dialog.selectedNameFilter())};
}

}  // namespace tessel
