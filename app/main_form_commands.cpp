// The window's commands beyond the designed controls: browsing the folder,
// recent files, copy and export, a copy saved elsewhere, full screen, about.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>

#include "app/about_text.h"
#include "app/file_name_edit.h"
#include "app/folder_browse.h"
#include "app/frame_image.h"
#include "app/import_bar.h"
#include "app/main_form.h"
#include "app/picture_view.h"
#include "app/screen_export.h"
#include "app/status_line.h"
#include "foundation/path_funcs.h"
#include "foundation/qt/form_helpers.h"
#include "foundation/qt/prompts.h"
#include "foundation/version_block.h"
#include "screen/display_modes.h"

namespace tessel {

QAction* TMainForm::MakeAction(const char* name, const QString& text, const QKeySequence& key,
                               std::function<void()> run) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  action->setShortcut(key);
  action->setShortcutContext(Qt::WindowShortcut);
  addAction(action);
  connect(action, &QAction::triggered, this, [this, run = std::move(run)] { Guarded(run); });
  return action;
}

void TMainForm::CreateActions() {
  OpenAction = MakeAction("OpenAction", "&Open...", QKeySequence::Open, [this] { FileNameClickBtn(); });
  SaveAction = MakeAction("SaveAction", "&Save", QKeySequence::Save, [this] { ClickButton(SaveBtn, SaveBtn); });
  SaveAsAction =
      MakeAction("SaveAsAction", "Save Screen &As...", QKeySequence("Ctrl+Shift+S"), [this] { SaveScreenAs(); });
  ExportPngAction =
      MakeAction("ExportPngAction", "&Export PNG...", QKeySequence("Ctrl+E"), [this] { ExportPicture(false); });
  ExportGifAction = MakeAction("ExportGifAction", "Export Animated &GIF...", QKeySequence("Ctrl+Shift+E"),
                               [this] { ExportPicture(true); });
  CopyAction = MakeAction("CopyAction", "&Copy Picture", QKeySequence::Copy, [this] { CopyPicture(); });
  HexAction = MakeAction("HexAction", "&Hex Dump...", QKeySequence("Ctrl+H"), [this] { SCRDblClick(); });
  NextFileAction =
      MakeAction("NextFileAction", "&Next File", QKeySequence(Qt::Key_PageDown), [this] { BrowseFile(1); });
  PreviousFileAction =
      MakeAction("PreviousFileAction", "&Previous File", QKeySequence(Qt::Key_PageUp), [this] { BrowseFile(-1); });
  NextScreenAction = MakeAction("NextScreenAction", "Next &Screen in File", QKeySequence("Alt+PgDown"),
                                [this] { StepScreen(1); });
  PreviousScreenAction = MakeAction("PreviousScreenAction", "Previous Screen &in File", QKeySequence("Alt+PgUp"),
                                    [this] { StepScreen(-1); });
  FullScreenAction =
      MakeAction("FullScreenAction", "&Full Screen", QKeySequence(Qt::Key_F11), [this] { ToggleFullScreen(); });
  FullScreenAction->setCheckable(true);
  FitAction = MakeAction("FitAction", "Zoom to &Fit", QKeySequence("Ctrl+0"), [this] { ZoomWindow(LargestZoom()); });
  QuitAction = MakeAction("QuitAction", "&Quit", QKeySequence("Ctrl+Q"), [this] { close(); });
  CloseAction = MakeAction("CloseAction", "&Close", QKeySequence("Ctrl+W"), [this] { close(); });
  AboutAction = MakeAction("AboutAction", "&About Tessel", QKeySequence(Qt::Key_F1), [this] { ShowAboutBox(); });
  AskSaveName = [this](const TSaveRequest& request) { return tessel::RunSaveDialog(this, request); };
  ShowAbout = [this](const QString& title, const QString& text) { QMessageBox::about(this, title, text); };
}


std::unique_ptr<QMenu> TMainForm::PictureMenu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("PictureMenu");
  menu->addAction(NextFileAction);
  menu->addAction(PreviousFileAction);
  menu->addAction(NextScreenAction);
  menu->addAction(PreviousScreenAction);
  QMenu* recent = RecentFilesMenu().release();
  recent->setParent(menu.get(), recent->windowFlags());
  menu->addMenu(recent);
  menu->addSeparator();
  for (QAction* action : {CopyAction, ExportPngAction, ExportGifAction, SaveAsAction, HexAction})
    menu->addAction(action);
  menu->addSeparator();
  menu->addAction(FullScreenAction);
  menu->addAction(AboutAction);
  return menu;
}

std::unique_ptr<QMenu> TMainForm::RecentFilesMenu() {
  auto menu = std::make_unique<QMenu>("&Recent Files", this);
  menu->setObjectName("RecentMenu");
  int number = 0;
  for (const QString& file : vRecent.Files()) {
    if (!QFileInfo::exists(file)) continue;
    ++number;
    // "&1" .. "1&0": the digit picks the entry from the keyboard.
    const QString label = (number < 10 ? QString("&%1 ").arg(number) : QString("1&0 ")) + QFileInfo(file).fileName();
    QAction* action = menu->addAction(label, this, [this, file] { OpenRecent(file); });
    action->setObjectName(QString("RecentFile%1").arg(number));
    action->setToolTip(file);
    action->setStatusTip(file);
  }
  if (number == 0) menu->addAction("(none)")->setEnabled(false);
  menu->setToolTipsVisible(true);
  return menu;
}

void TMainForm::OpenRecent(const QString& file) { OpenFile(file); }

void TMainForm::BrowseFile(int step) {
  const QString from = LastTried.isEmpty() ? QString::fromStdString(vSlots.Slot(1).FileName) : LastTried;
  if (from.isEmpty()) {
    StatusLine->SetMessage("Open a file first: browsing goes through the folder of the file shown.",
                           TStatusKind::Warning);
    return;
  }
  if (const qsizetype at = BrowseList.indexOf(from); at >= 0) {
    const qsizetype next = at + step;
    if (next < 0 || next >= BrowseList.size()) {
      StatusLine->SetMessage(QString("No %1 file of the %2 opened together.")
                                 .arg(step > 0 ? "next" : "previous")
                                 .arg(BrowseList.size()),
                             TStatusKind::Warning);
      return;
    }
    BrowseTo(BrowseList[next]);
    return;
  }
  const QString next = vBrowser.Neighbour(from, step);
  if (next.isEmpty()) {
    StatusLine->SetMessage(
        QString("No %1 screen file, tape or archive in \"%2\".")
            .arg(step > 0 ? "next" : "previous", QDir::toNativeSeparators(QFileInfo(from).absolutePath())),
        TStatusKind::Warning);
    return;
  }
  BrowseTo(next);
}

// The first FLASH phase, the one a Spectrum shows at rest: a copy or an
// export must not depend on the half second it was asked in.
void TMainForm::CopyPicture() {
  const TScreen& slot = vSlots.Select(Mode());
  if (!slot.B1) return;
  auto data = std::make_unique<QMimeData>();
  data->setImageData(FrameImage(*slot.B1));
  // Programs that take a GIF from the clipboard get the animation as well.
  if (slot.B2) {
    const std::vector<uint8_t> gif = FlashGifBytes(slot.Data, 1);
    data->setData("image/gif", QByteArray(reinterpret_cast<const char*>(gif.data()), qsizetype(gif.size())));
  }
  QApplication::clipboard()->setMimeData(data.release());
}

void TMainForm::ExportPicture(bool gif) {
  const TScreen& slot = vSlots.Select(Mode());
  if (slot.Data.empty() || !slot.B1) return;
  const QString suffix = gif ? "gif" : "png";
  TSaveRequest request;
  request.Title = gif ? "Export Animated GIF" : "Export PNG";
  request.ObjectName = "ExportDialog";
  request.Folder = Hooks.ReadFolder("SaveDir", DialogStartFolder());
  request.Proposed = QFileInfo(QString::fromStdString(slot.FileName)).completeBaseName() + '.' + suffix;
  const QString gifFilter = "GIF animation (*.gif)";
  request.Filters = {gif ? gifFilter : "PNG image (*.png)"};
  // A PNG holds one FLASH phase; the animation is offered beside it.
  if (!gif && slot.B2) request.Filters << gifFilter;
  request.DefaultSuffix = suffix;
  request.Zoom = std::clamp(SCR->Zoom() / 100, 1, 8);
  const TSaveChoice choice = AskSaveName(request);
  if (choice.File.isEmpty()) return;
  if (choice.Filter == gifFilter || choice.File.endsWith(".gif", Qt::CaseInsensitive)) gif = true;
  const QString name = WithSuffix(choice.File, gif ? "gif" : suffix);
  if (!MayWrite(choice.File, name)) return;
  const int zoom = std::clamp(choice.Zoom, 1, 8);
  const std::vector<uint8_t> bytes = gif ? FlashGifBytes(slot.Data, zoom) : PngBytes(ZoomedPicture(*slot.B1, zoom));
  WriteNewFile(name, bytes, QString::fromStdString(slot.FileName));
  Hooks.WriteFolder("SaveDir", FolderOf(name));
}

void TMainForm::ToggleFullScreen() {
  FullScreen = !FullScreen;
  FullScreenAction->setChecked(FullScreen);
  if (FullScreen) {
    HiddenForFullScreen.clear();
    // The status line stays, over the picture's foot: a failed load must say so here too.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child != SCR && child != StatusLine && child->isVisible()) {
        child->hide();
        HiddenForFullScreen.push_back(child);
      }
    SCR->SetBackground(Qt::black);
    StatusLine->setStyleSheet("color: white; background: black;");
    showFullScreen();
    PlaceFullScreen();
  } else {
    for (QWidget* child : HiddenForFullScreen) child->show();
    HiddenForFullScreen.clear();
    // A load in full screen may have changed the tape name.
    CodeLbl->setVisible(!BlockName->text().trimmed().isEmpty());
    StatusLine->setStyleSheet({});
    // What was loaded meanwhile decides the import bar, not what showed before.
    ImportBar->setVisible(vSlots.Picture().has_value());
    SCR->SetBackground(palette().color(QPalette::Window));
    showNormal();
    Layout.Apply(size(), logicalDpiX());
    FormResize();
  }
  SCRResize();
}

void TMainForm::PlaceFullScreen() {
  SCR->setGeometry(rect());
  const int strip = Scale(32);
  StatusLine->setGeometry(0, height() - strip, width(), strip);
  StatusLine->raise();
}

void TMainForm::ShowAboutBox() {
  QString version, copyright;
  try {
    const TFileInfo info = GetFileInfo(QCoreApplication::applicationFilePath().toStdString());
    version = VersionText(QString::fromStdString(info.ProductVersion));
    copyright = QString::fromStdString(info.LegalCopyright);
  } catch (const std::exception&) {
    // A build without a version block still has an about box.
  }
  ShowAbout("About Tessel", AboutText(version, copyright, Hooks.SettingsFile()));
}

QString TMainForm::DialogStartFolder() const {
  const std::string shown = vSlots.Slot(1).FileName;
  if (!shown.empty()) return FolderOf(QString::fromStdString(shown));
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures + '/';
  return QDir::homePath() + '/';
}

void TMainForm::OpenTypedName() {
  const QString asTyped = FileName->Text();
  QString typed = asTyped.trimmed();
  if (typed.isEmpty()) return;
  if (typed == "~" || typed.startsWith("~/")) typed = QDir::homePath() + typed.mid(1);
  // A relative name is taken from the folder of the file shown, else home.
  if (QFileInfo(typed).isRelative()) {
    const std::string shown = vSlots.Slot(1).FileName;
    const QString base = shown.empty() ? QDir::homePath() : QFileInfo(QString::fromStdString(shown)).absolutePath();
    typed = QDir(base).absoluteFilePath(typed);
  }
  const QString name = QDir::cleanPath(typed);
  OpenFile(name);
  if (QString::fromStdString(vSlots.Slot(1).FileName) == name) return;
  // Failed: the typed text comes back, selected, to be corrected.
  FileName->SetText(asTyped);
  FileName->Edit()->selectAll();
  FileName->Edit()->setFocus(Qt::OtherFocusReason);
}

}  // namespace tessel
