#include "app/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QDropEvent>
#include <QUrl>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/button_images.h"
#include "app/file_name_edit.h"
#include "app/import_bar.h"
#include "app/fonts.h"
#include "app/hex_form.h"
#include "app/loadable_files.h"
#include "app/loading_view.h"
#include "app/named_control.h"
#include "app/open_dialog.h"
#include "app/picture_view.h"
#include "app/sound_player.h"
#include "app/status_line.h"
#include "formats/file_kind.h"
#include "foundation/path_funcs.h"
#include "foundation/qt/form_helpers.h"
#include "foundation/qt/key_translation.h"
#include "foundation/qt/silent_abort.h"
#include "screen/display_modes.h"
#include "tape/tap_reader.h"
#include "foundation/qt/window_pos.h"
#include "foundation/qt/work_area.h"

namespace tessel {

namespace {

// The caption's placeholders are filled by UpdateCaption.
const char* const CaptionTemplate = "Tessel - ZX Spectrum Screen Tool X.YY - (c) YYYY Tidewell";

}  // namespace

TMainForm::TMainForm(TWindowHooks hooks, TPickerForm& picker, THexForm& hex, TSoundPlayer& player, QWidget* parent)
    : TMainForm(std::move(hooks), player, parent) {
  SetDialogs(picker, hex);
}

void TMainForm::SetDialogs(TPickerForm& picker, THexForm& hex) {
  PickerForm = &picker;
  HexForm = &hex;
}

TMainForm::TMainForm(TWindowHooks hooks, TSoundPlayer& player, QWidget* parent)
    : TFormOperations<QWidget>(parent), Hooks(std::move(hooks)), Player(player) {
  setObjectName("MainForm");
  setWindowTitle(CaptionTemplate);
  setFont(DesktopFont(9));
  setAttribute(Qt::WA_AlwaysShowToolTips);
  CreateControls();
  PlaceControls();
  ConnectControls();
  AskWaveName = [this](const QString& folder, const QString& proposed) { return RunSaveDialog(folder, proposed); };
  FormCreate();
  qApp->installEventFilter(this);
}

TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
  Player.Finished = nullptr;
  if (PlayImage == ImageStopBlue) Player.Stop();
  Hooks.SaveWindowPos(*this);
}

void TMainForm::CreateControls() {
  Label1 = Named<QLabel>(this, "Label1");
  Label1->setText("Screen File / Tape File:");
  FileName = Named<TFileNameEdit>(this, "FileName");
  // The captions carry mnemonics: Alt and the underlined letter.
  Original = Named<QRadioButton>(this, "Original");
  Original->setText("&Original");
  Optimized = Named<QRadioButton>(this, "Optimized");
  Optimized->setText("O&ptimized");
  V2 = Named<QCheckBox>(this, "V2");
  V2->setText("&v2");
  Fewest = Named<QCheckBox>(this, "Fewest");
  Fewest->setText("&Fewest bits");
  Fewest->setToolTip("Optimized: the same picture in the fewest set bits");
  Inverted = Named<QRadioButton>(this, "Inverted");
  Inverted->setText("&Inverted");
  Monochrome = Named<QCheckBox>(this, "Monochrome");
  Monochrome->setText("&Monochrome");
  ImportBar = new TImportBar(this);
  ImportBar->hide();
  const std::pair<QToolButton**, const char*> sizeButtons[] = {{&SpeedButton1, "SpeedButton1"},
                                                               {&SpeedButton2, "SpeedButton2"},
                                                               {&SpeedButton4, "SpeedButton4"},
                                                               {&SpeedButton3, "SpeedButton3"}};
  int factor = 2;
  for (auto [button, name] : sizeButtons) {
    *button = Named<QToolButton>(this, name);
    // Raised as buttons, not flat text: they must look as pressable as Save.
    (*button)->setAutoRaise(false);
    (*button)->setText(QString("x%1").arg(factor));
    (*button)->setToolTip("Zoom Window");
    (*button)->setProperty("Tag", factor++);
  }
  SCR = Named<TPictureView>(this, "SCR");
  SCR->SetBackground(palette().color(QPalette::Window));
  // The picture's shortcuts (copy, export, browse) act on the picture: a click
  // on it must take the focus from the name box.
  SCR->setFocusPolicy(Qt::StrongFocus);
  SCR->SetPlaceholder("Drop a screen file, tape, snapshot or archive here, or press Ctrl+O");
  PlayBtn = Named<QPushButton>(this, "PlayBtn");
  PlayBtn->setToolTip("Play Back Audio");
  RecBtn = Named<QPushButton>(this, "RecBtn");
  RecBtn->setToolTip("Record audio to WAV file");
  CodeLbl = Named<QLabel>(this, "CodeLbl");
  CodeLbl->setText("Code:");
  CodeLbl->hide();
  BlockName = Named<QLabel>(this, "BlockName");
  Panel1 = Named<QFrame>(this, "Panel1");
  Panel1->setStyleSheet("background: black;");
  VrMatrixLabel1 = Named<QLabel>(Panel1, "VrMatrixLabel1");
  VrMatrixLabel1->setText(" Zoom:");
  VrMatrixLabel1->setStyleSheet("color: yellow;");
  VrMatrixLabel1->setAlignment(Qt::AlignCenter);
  Percent = Named<QLabel>(Panel1, "Percent");
  Percent->setText("100%");
  Percent->setStyleSheet("color: red;");
  Percent->setAlignment(Qt::AlignCenter);
  BitCount = Named<QLabel>(this, "BitCount");
  Smooth = Named<QCheckBox>(this, "Smooth");
  Smooth->setText("Smooth");
  SaveBtn = Named<QPushButton>(this, "SaveBtn");
  SaveBtn->setText("Save");
  // A click leaves the focus where it was (the picture's keys go on working);
  // Tab still reaches the button, and Enter presses it there.
  SaveBtn->setFocusPolicy(Qt::TabFocus);
  SaveBtn->setAutoDefault(true);
  StatusLine = Named<TStatusLine>(this, "StatusLine");
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(500);
  OffTimer = new QTimer(this);
  OffTimer->setObjectName("OffTimer");
  OffTimer->setInterval(100);
}

void TMainForm::PlaceControls() {
  Layout.Add(Label1, {16, 16, 140, 17});
  Layout.Add(FileName, {160, 13, 515, 23}, AnchorLeft | AnchorTop | AnchorRight);
  Layout.Add(Original, {160, 49, 113, 17});
  Layout.Add(Optimized, {283, 49, 113, 17});
  Layout.Add(V2, {365, 49, 35, 17});
  // The mode row has no room beside v2 at the designed width; the left column
  // has, on the row's own line. Tab order follows creation: right after v2.
  Layout.Add(Fewest, {16, 49, 130, 17});
  Layout.Add(Inverted, {406, 49, 113, 17});
  Layout.Add(Monochrome, {529, 49, 113, 17});
  Layout.Add(SpeedButton1, {16, 80, 23, 22});
  Layout.Add(SpeedButton2, {50, 80, 23, 22});
  Layout.Add(SpeedButton4, {84, 80, 23, 22});
  Layout.Add(SpeedButton3, {119, 80, 23, 22});
  Layout.Add(SCR, {160, 80, 512, 384}, AnchorsAll);
  Layout.Add(PlayBtn, {16, 108, 24, 25});
  Layout.Add(RecBtn, {50, 108, 24, 25});
  Layout.Add(CodeLbl, {16, 144, 130, 17});
  Layout.Add(BlockName, {16, 165, 140, 17});
  // The left column between the tape name and the zoom panel is free.
  Layout.Add(ImportBar, {16, 190, 130, 160});
  Layout.Add(Panel1, {16, 362, 121, 81});
  Layout.Add(BitCount, {160, 480, 350, 17}, AnchorLeft | AnchorBottom);
  Layout.Add(Smooth, {520, 480, 71, 17}, AnchorRight | AnchorBottom);
  Layout.Add(SaveBtn, {597, 476, 75, 25}, AnchorRight | AnchorBottom);
  // Two lines: a reason is never cut to fit.
  Layout.Add(StatusLine, {160, 504, 512, 32}, AnchorLeft | AnchorRight | AnchorBottom);
  auto* led = new QVBoxLayout(Panel1);
  led->setContentsMargins(0, Scale(8), 0, 0);
  led->setSpacing(0);
  VrMatrixLabel1->setFixedHeight(Scale(41) - Scale(8));
  led->addWidget(VrMatrixLabel1);
  led->addWidget(Percent, 1);
  resize(Scale(690), Scale(537));
  SetLayoutDpi(*this, screen() ? screen()->logicalDotsPerInch() : 96.0);
}

void TMainForm::ConnectControls() {
  connect(FileName, &TFileNameEdit::ClickBtn, this, [this] { Guarded([this] { FileNameClickBtn(); }); });
  for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{Original, Optimized, Inverted, Monochrome})
    SetOnClick(*control, [this](QObject*) { Guarded([this] { ModeChanged(); }); });
  SetOnClick(*V2, [this](QObject*) { Guarded([this] { VariantClick(V2, Fewest); }); });
  SetOnClick(*Fewest, [this](QObject*) { Guarded([this] { VariantClick(Fewest, V2); }); });
  for (QToolButton* button : {SpeedButton1, SpeedButton2, SpeedButton4, SpeedButton3})
    connect(button, &QToolButton::clicked, this, [this, button] { SizeBtnClick(button); });
  connect(ImportBar, &TImportBar::Changed, this, [this] { Guarded([this] { ImportChanged(); }); });
  connect(SCR, &TPictureView::Resized, this, &TMainForm::SCRResize);
  connect(SCR, &TPictureView::DoubleClicked, this, [this] { Guarded([this] { SCRDblClick(); }); });
  SCR->AcceptFiles = [](const QStringList& files) {
    return std::ranges::any_of(files, [](const QString& file) { return IsLoadableName(QFileInfo(file).fileName()); });
  };
  // Files dropped anywhere on the window open, the name box included (it
  // would otherwise take a file's link as text).
  setAcceptDrops(true);
  connect(SCR, &TPictureView::WheelZoom, this,
          [this](int steps) { ZoomWindow(std::clamp(SCR->Zoom() / 100 + steps, 2, std::max(2, LargestZoom()))); });
  SCR->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(SCR, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PictureMenu()->exec(SCR->mapToGlobal(at)); });
  FileName->BrowseButton()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FileName->BrowseButton(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { RecentFilesMenu()->exec(FileName->BrowseButton()->mapToGlobal(at)); });
  connect(FileName->Edit(), &QLineEdit::returnPressed, this, [this] { OpenTypedName(); });
  connect(SCR, &TPictureView::FilesDropped, this, &TMainForm::DropFiles);
  connect(Smooth, &QCheckBox::clicked, this, &TMainForm::SmoothClick);
  SetOnClick(*PlayBtn, [this](QObject* sender) { Guarded([&] { PlayBtnClick(sender); }); });
  SetOnClick(*RecBtn, [this](QObject*) { Guarded([this] { RecBtnClick(); }); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SaveBtnClick(); }); });
  connect(Timer, &QTimer::timeout, this, &TMainForm::TimerTimer);
  connect(OffTimer, &QTimer::timeout, this, [this] { Guarded([this] { OffTimerTimer(); }); });
  Player.Finished = [this] {
    if (PlayImage == ImageStopBlue) ClickButton(PlayBtn, PlayBtn);
  };
}

void TMainForm::FormCreate() {
  FixMinimumSize(*this);
  BitCount->clear();
  Hooks.LoadWindowPos(*this);
  Hooks.UpdateCaption(*this);
  vBaseCaption = windowTitle();
  vRecent = TRecentFiles(Hooks.ReadRecent());
  CreateActions();
  for (std::size_t i = 0; i < vButtonImages.size(); ++i) vButtonImages[i] = ButtonImage(TButtonImage(i));
  PlayBtn->setEnabled(false);
  SetPlayImage(ImagePlay);
  BlockName->clear();
  QFont spectrum = BlockName->font();
  spectrum.setFamily("ZXSpectrumNext");
  BlockName->setFont(spectrum);
  CodeLbl->setFont(spectrum);
  SetRecImage(ImageNoRecord);
  // Nothing to record, save or export until a screen is shown.
  RecBtn->setEnabled(false);
  UpdateActions();
  UpdateModeFocus();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  TFormOperations<QWidget>::resizeEvent(event);
  if (FullScreen) {
    PlaceFullScreen();
    return;
  }
  Layout.Apply(size(), logicalDpiX());
  FormResize();
}

void TMainForm::changeEvent(QEvent* event) {
  TFormOperations<QWidget>::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !Activated) {
    Activated = true;
    // After the activation has been handled: the check asks the user, and a
    // question must not come up inside the window system's own event.
    QTimer::singleShot(0, this, [this] { Guarded([this] { FormActivate(); }); });
  }
}

// The first activation only: the update check, once a run.
void TMainForm::FormActivate() {
  if (Hooks.CheckUpdate) Hooks.CheckUpdate();
}

void TMainForm::showEvent(QShowEvent* event) {
  TFormOperations<QWidget>::showEvent(event);
  // The window manager tells the frame only once the window is up, and may
  // take a moment; a restored place is checked again until it has.
  ReachableChecks = 3;
  for (int delay : {0, 250, 1000}) QTimer::singleShot(delay, this, [this] { KeepReachable(); });
}

void TMainForm::FormResize() {
  int left = FileName->x();
  const int right = FileName->x() + FileName->width();
  const int w = (right - left - 3 * Scale(16)) / 4;
  for (QWidget* control : std::initializer_list<QWidget*>{Original, Optimized, Inverted, Monochrome}) {
    control->setGeometry(left, control->y(), w, control->height());
    left += Scale(16) + w;
  }
  // Clear of where the style draws Optimized's caption, whose mark and
  // spacing vary with the style and are wider than the 21 the design allowed.
  QStyleOptionButton option;
  option.initFrom(Optimized);
  option.text = Optimized->text();
  const QRect caption = Optimized->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, Optimized);
  const int captionRight = caption.left() + Optimized->fontMetrics().horizontalAdvance(Optimized->text().remove('&'));
  V2->move(Optimized->x() + std::max(Scale(21) + fontMetrics().horizontalAdvance(Optimized->text().remove('&')),
                                     captionRight + Scale(8)),
           Optimized->y());
  BitCount->move(SCR->x(), SaveBtn->y() + Scale(4));
}

// Every size here is in device pixels over the scale factor: at 125 % a
// factor 3 needs 615 logical pixels for its 768 device pixels.
void TMainForm::ZoomWindow(int factor) {
  if (FullScreen) return;
  const double dpr = SCR->devicePixelRatioF();
  const auto viewFor = [&](int f) {
    return QSize(int(std::ceil(f * Frame::Width / dpr - 1e-9)), int(std::ceil(f * Frame::Height / dpr - 1e-9)));
  };
  const QSize chrome = size() - SCR->size();
  const QMargins frame = FrameMargins(*this);
  const QScreen* monitor = screen();
  const QRect work = monitor ? monitor->availableGeometry() : QRect();
  // The largest factor up to the one asked whose whole frame fits.
  int f = factor;
  const auto fits = [&](int g) {
    const QSize outer = viewFor(g) + chrome + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    return work.isNull() || (outer.width() <= work.width() && outer.height() <= work.height());
  };
  while (f > 2 && !fits(f)) --f;
  resize(viewFor(f) + chrome);
  KeepOnScreen();
  if (f < factor) {
    ZoomWarning = QString("x%1 does not fit this screen; x%2 is the largest that does.").arg(factor).arg(f);
    StatusLine->SetMessage(ZoomWarning, TStatusKind::Warning);
  } else if (!ZoomWarning.isEmpty() && StatusLine->Message() == ZoomWarning) {
    StatusLine->Clear();
  }
}

// A window that reaches past the work area of its monitor moves back onto it,
// title bar and frame included.
void TMainForm::KeepOnScreen() {
  const QScreen* monitor = screen();
  if (monitor == nullptr) return;
  const QRect moved = MovedInto(geometry(), FrameMargins(*this), monitor->availableGeometry());
  if (moved.topLeft() != geometry().topLeft()) move(pos() + (moved.topLeft() - geometry().topLeft()));
}

int TMainForm::LargestZoom() const {
  const QScreen* monitor = screen();
  if (!monitor) return 5;
  const double dpr = SCR->devicePixelRatioF();
  const QSize chrome = size() - SCR->size();
  const QMargins frame = FrameMargins(*this);
  const QSize room =
      monitor->availableGeometry().size() - chrome - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  return std::max(1, std::min(int(room.width() * dpr) / Frame::Width, int(room.height() * dpr) / Frame::Height));
}

// A restored place may hide the title bar behind a monitor's edge once the
// window manager has added its frame; the window comes back where it can be
// grabbed, on the nearest work area.
void TMainForm::KeepReachable() {
  if (ReachableChecks <= 0 || FullScreen || isMaximized() || isMinimized()) return;
  --ReachableChecks;
  const QMargins frame = FrameMargins(*this);
  const QList<QRect> areas = WorkAreas();
  if (areas.isEmpty() || TitleBarReachable(geometry(), frame, areas)) return;
  const QRect moved = MovedInto(geometry(), frame, NearestWorkArea(geometry(), areas));
  move(pos() + (moved.topLeft() - geometry().topLeft()));
}

void TMainForm::SizeBtnClick(QToolButton* button) { ZoomWindow(button->property("Tag").toInt()); }

void TMainForm::SCRResize() {
  Panel1->hide();
  if (!vSlots.Slot(1).B1) {
    StatusLine->SetZoom(0);
    return;
  }
  const int z = SCR->FitZoom(Frame::Width, Frame::Height);
  SCR->SetZoom(z);
  Percent->setText(QString::number(z) + "%");
  StatusLine->SetZoom(z / 100);
  // For the end-to-end tests, which compare screenshots with the zoom in use.
  static const bool reportGeometry = qEnvironmentVariableIsSet("TESSEL_DEBUG_GEOMETRY");
  if (reportGeometry) {
    std::printf("zoom=%d\n", z);
    std::fflush(stdout);
  }
}

void TMainForm::SmoothClick() { SCR->SetSmooth(Smooth->isChecked()); }

// An empty picture has no bytes to show.
void TMainForm::SCRDblClick() {
  if (!HexForm || !vSlots.Loaded()) return;
  const int mode = Mode();
  const TScreen& slot = vSlots.Slot(mode);
  // The title says whose bytes these are: the file and the mode.
  QString caption;
  if (!slot.Data.empty())
    caption = QString("Hex Dump \u2014 %1, %2")
                  .arg(QFileInfo(QString::fromStdString(slot.FileName)).fileName(),
                       QString::fromUtf8(ModeName(mode).data(), qsizetype(ModeName(mode).size())));
  HexForm->Execute(slot.Data, 0x4000, 4, caption);
}

bool TMainForm::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
  Hooks.TranslateKey(key, shift);
  shift &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  if (shift == Qt::NoModifier) {
    if (key == vk::Record) {
      ClickButton(RecBtn, RecBtn);
      return true;
    }
    if (key == vk::Escape) {
      if (FullScreen)
        ToggleFullScreen();
      else if (PlayImage == ImageStopBlue)
        ClickButton(PlayBtn, PlayBtn);
      return true;
    }
    // The Play key toggles, as on every media keyboard: a second press stops.
    if (key == vk::Play) {
      ClickButton(PlayBtn, PlayBtn);
      return true;
    }
    return false;
  }
  if (shift == Qt::ControlModifier && key >= '2' && key <= '5') {
    ZoomWindow(key - '0');
    return true;
  }
  return false;
}

// A text box claims Ctrl+C, Ctrl+E, Ctrl+H and the like for its own editing
// keys, so the window's shortcuts would die wherever the name box has the
// focus. Only a selection in it keeps Ctrl+C for copying that text.
bool TMainForm::ShortcutForPicture(const QObject* watched, const QKeyEvent& key) const {
  const auto* edit = qobject_cast<const QLineEdit*>(watched);
  if (edit == nullptr || edit->window() != this) return false;
  const QKeySequence pressed(key.keyCombination());
  if (pressed.matches(CopyAction->shortcut()) == QKeySequence::ExactMatch && edit->hasSelectedText()) return false;
  const QList<QAction*> shortcuts = actions();
  return std::any_of(shortcuts.begin(), shortcuts.end(), [&](const QAction* action) {
    return action->isEnabled() && !action->shortcut().isEmpty() &&
           pressed.matches(action->shortcut()) == QKeySequence::ExactMatch;
  });
}

bool TMainForm::DragEvent(QEvent* event) {
  auto* drag = static_cast<QDropEvent*>(event);
  const QMimeData* mime = drag->mimeData();
  if (mime == nullptr || !mime->hasUrls()) return false;
  QStringList files;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile() && IsLoadableName(QFileInfo(url.toLocalFile()).fileName())) files << url.toLocalFile();
  if (files.isEmpty() || !(drag->possibleActions() & Qt::CopyAction)) {
    drag->ignore();
    return event->type() != QEvent::DragLeave;
  }
  drag->setDropAction(Qt::CopyAction);
  drag->accept();
  if (event->type() == QEvent::Drop) DropFiles(files);
  return true;
}

// The window sees every key before the focused control does.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this && DragEvent(event))
    return true;
  if (event->type() == QEvent::ShortcutOverride && ShortcutForPicture(watched, *static_cast<QKeyEvent*>(event))) {
    // Not accepted: the key goes to the window's shortcut instead of the box.
    event->ignore();
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    const auto* key = static_cast<QKeyEvent*>(event);
    bool used = false;
    Guarded([&] { used = PictureKey(watched, *key) || FormKeyDown(VirtualKey(*key), key->modifiers()); });
    if (used) return true;
  }
  return TFormOperations<QWidget>::eventFilter(watched, event);
}

void TMainForm::Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const ESilentAbort&) {
  } catch (const std::exception& error) {
    Hooks.ErrorMessage(QString::fromStdString(error.what()));
  }
}

}  // namespace tessel
