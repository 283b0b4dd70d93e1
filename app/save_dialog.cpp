#include "app/save_dialog.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace tessel {

TSaveChoice RunSaveDialog(QWidget* parent, const TSaveRequest& request) {
  QFileDialog dialog(parent, request.Title);
  dialog.setObjectName(request.ObjectName);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(request.Filters);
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
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    const qsizetype star = filter.indexOf("*.");
    if (star >= 0) dialog.setDefaultSuffix(filter.mid(star + 2).section(QRegularExpression("[ )]"), 0, 0));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return {dialog.selectedFiles().constFirst(), zoom ? zoom->value() : 1, dialog.selectedNameFilter()};
}

}  // namespace tessel
