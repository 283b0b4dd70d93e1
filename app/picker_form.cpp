#include "app/picker_form.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/anchor_layout.h"
#include "app/fonts.h"
#include "app/frame_image.h"
#include "app/picture_view.h"
#include "foundation/qt/form_helpers.h"
#include "screen/screen_data.h"
#include "foundation/qt/window_pos.h"

namespace tessel {

TPickerForm::TPickerForm(TWindowHooks hooks, QWidget* parent)
    : TFormOperations<QDialog>(parent),
      Screens(new QListWidget(this)),
      Panel1(new QWidget(this)),
      SCR(new TPictureView(Panel1)),
      Panel2(new QWidget(Panel1)),
      OkBtn(new QPushButton("OK", Panel2)),
      CancelBtn(new QPushButton("Cancel", Panel2)),
      Hooks(std::move(hooks)) {
  setObjectName("PickerForm");
  setWindowTitle("Pick screen to load from .TAP file");
  setFont(DesktopFont(9));
  const double dpi = logicalDpiX();
  resize(ScaleAt(735, dpi), ScaleAt(432, dpi));
  SetLayoutDpi(*this, dpi);

  Screens->setObjectName("Screens");
  QFont fixed("Consolas", 9);
  fixed.setStyleHint(QFont::Monospace);
  fixed.setFamilies({"Consolas", "Source Code Pro", "DejaVu Sans Mono", "monospace"});
  Screens->setFont(fixed);
  Screens->setFixedWidth(ScaleAt(201, dpi));
  // One line of one font each: the list need not measure every row, which
  // for an archive of thousands of screens took longer than reading it.
  Screens->setUniformItemSizes(true);
  Panel1->setObjectName("Panel1");
  SCR->setObjectName("SCR");
  SCR->SetBackground(palette().color(QPalette::Window));
  SCR->SetSmooth(false);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(ScaleAt(41, dpi));
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  CancelBtn->setObjectName("CancelBtn");

  auto* buttons = new QHBoxLayout(Panel2);
  buttons->addStretch(1);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(OkBtn);
  auto* right = new QVBoxLayout(Panel1);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  right->addWidget(SCR, 1);
  right->addWidget(Panel2);
  auto* whole = new QHBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->setSpacing(0);
  whole->addWidget(Screens);
  whole->addWidget(Panel1, 1);

  connect(Screens, &QListWidget::itemSelectionChanged, this, &TPickerForm::ScreensClick);
  connect(Screens, &QListWidget::itemDoubleClicked, this, &TPickerForm::ScreensDblClick);
  connect(SCR, &TPictureView::Resized, this, &TPickerForm::SCRResize);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Until the user has moved it, the dialog opens over the main window.
  SetPlacementMode(*this, TPlacementMode::MainFormCenter);
  Hooks.LoadWindowPos(*this);
}

TPickerForm::~TPickerForm() { Hooks.SaveWindowPos(*this); }

const TTAPBlock* TPickerForm::Pick(const TAP& tape) {
  std::vector<TPickerEntry> entries = PickerEntries(tape);
  const int row = PickEntry(entries, "TAP");
  return row >= 0 ? entries[std::size_t(row)].Block : nullptr;
}

int TPickerForm::PickEntry(std::vector<TPickerEntry> entries, const QString& kind) {
  setWindowTitle(FileName.isEmpty() ? "Pick screen to load from ." + kind + " file"
                                    : "Pick screen to load from " + FileName);
  Screens->clear();
  Entries = std::move(entries);
  QStringList texts;
  texts.reserve(qsizetype(Entries.size()));
  for (const TPickerEntry& entry : Entries) texts.append(QString::fromStdString(entry.Text));
  Screens->addItems(texts);
  // A tape whose every screen block has flag 0 lists nothing: OK has nothing to return.
  OkBtn->setEnabled(!Entries.empty());
  if (!Entries.empty()) Screens->setCurrentRow(0);
  ScreensClick();
  const bool ok = exec() == QDialog::Accepted;
  const int row = Screens->currentRow();
  const int chosen = ok && row >= 0 && row < int(Entries.size()) ? row : -1;
  // The screens die with the caller's file; the list keeps only its text.
  Entries.clear();
  Shown = TSharedBytes();
  return chosen;
}

std::span<const uint8_t> TPickerForm::EntryData(const TPickerEntry& entry) {
  if (!entry.Data.empty() || !entry.Load) return entry.Data;
  try {
    Shown = entry.Load();
  } catch (const std::exception&) {
    // A member that cannot be inflated shows no preview; choosing it says why.
  }
  return Shown;
}

void TPickerForm::ScreensClick() {
  const int row = Screens->currentRow();
  std::optional<Frame> b1, b2;
  Shown = TSharedBytes();
  if (row >= 0 && row < int(Entries.size())) ScreenToBitmaps(EntryData(Entries[std::size_t(row)]), b1, b2);
  SCRResize();
  if (b1)
    SCR->Show(FrameImage(*b1));
  else
    SCR->Clear();
}

void TPickerForm::ScreensDblClick() {
  const int row = Screens->currentRow();
  if (row >= 0 && row < int(Entries.size())) ClickButton(OkBtn, OkBtn);
}

void TPickerForm::SCRResize() { SCR->SetZoom(SCR->FitZoom(Frame::Width, Frame::Height)); }

}  // namespace tessel
