#include "app/file_name_edit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace tessel {

TFileNameEdit::TFileNameEdit(QWidget* parent)
    : QWidget(parent), vEdit(new QLineEdit(this)), vButton(new QToolButton(this)) {
  vEdit->setObjectName("Edit");
  // Files are dropped on the picture; a line edit would paste the file's URL
  // as text instead of loading it.
  vEdit->setAcceptDrops(false);
  vButton->setObjectName("BrowseBtn");
  vButton->setText("...");
  vButton->setToolTip("Browse");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(vEdit, 1);
  row->addWidget(vButton);
  connect(vButton, &QToolButton::clicked, this, &TFileNameEdit::ClickBtn);
}

QString TFileNameEdit::Text() const { return vEdit->text(); }

void TFileNameEdit::SetText(const QString& text) { vEdit->setText(text); }

}  // namespace tessel
