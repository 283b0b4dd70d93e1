// The window's commands: browsing a folder, recent files, copy, export, a
// copy saved elsewhere, and the keys and menus that reach them.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>

#include "app/file_name_edit.h"
#include "app/folder_browse.h"
#include "app/frame_image.h"
#include "app/main_form_fixture.h"
#include "app/open_dialog.h"
#include "app/picture_view.h"
#include "app/recent_files.h"
#include "app/screen_export.h"
#include "app/status_line.h"
#include "foundation/qt/settings_store.h"
#include "screen/display_modes.h"
#include "tape/tap_reader.h"

namespace tessel::test {
namespace {

Frame Rendered(const Bytes& screen, int phase) {
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(screen, b1, b2);
  return phase == 1 && b2 ? *b2 : *b1;
}

// ImageMagick reads the file back: one RGB picture per frame, coalesced.
QByteArray ReadBack(const QString& file, int frame) {
  QProcess convert;
  const QString program = QFileInfo::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert";
  convert.start(program, {file + QString("[%1]").arg(frame), "-coalesce", "-depth", "8", "rgb:-"});
  convert.waitForFinished(20000);
  return convert.readAllStandardOutput();
}

QString Identify(const QString& file, const QString& format) {
  QProcess identify;
  identify.start(QFileInfo::exists("/usr/bin/identify") ? "/usr/bin/identify" : "identify", {"-format", format, file});
  identify.waitForFinished(20000);
  return QString::fromLocal8Bit(identify.readAllStandardOutput());
}

QByteArray ZoomedRgb(const Frame& frame, int zoom) {
  QByteArray rgb;
  for (int y = 0; y < Frame::Height * zoom; ++y)
    for (int x = 0; x < Frame::Width * zoom; ++x) {
      const RGB c = frame.Pixel(x / zoom, y / zoom);
      rgb.append(char(c.R)).append(char(c.G)).append(char(c.B));
    }
  return rgb;
}

// A FLASH screen whose FLASH cells change: ink 2 on paper 1.
Bytes FlashScreen(uint8_t seed) {
  Bytes screen = PatternScreen(seed);
  for (std::size_t i = 6144; i < 6912; i += 7) screen[i] = 0x8A;
  return screen;
}

using CommandsTest = MainFormTest;

TEST(FolderBrowse, NaturalOrderOfLoadableFilesOnly) {
  TFolder folder;
  for (const char* name : {"pic10.scr", "pic2.scr", "Pic1.scr", "notes.txt", "game.TAP", ".hidden.scr", "b.scr"})
    folder.Write(name, Bytes(1));
  std::filesystem::create_directory(folder.Std("zz.scr"));
  // Links count as what they lead to.
  std::filesystem::create_symlink(folder.Std("b.scr"), folder.Std("link.scr"));
  std::filesystem::create_directory_symlink(folder.Std("zz.scr"), folder.Std("folder.tap"));
  std::filesystem::create_symlink(folder.Std("gone.scr"), folder.Std("broken.scr"));
  EXPECT_EQ(BrowsableFiles(folder.Path("")),
            QStringList({"b.scr", "game.TAP", "link.scr", "Pic1.scr", "pic2.scr", "pic10.scr"}));
  std::filesystem::remove(folder.Std("link.scr"));
  // A browser of its own for each step: nothing is kept from one to the next.
  const auto NeighbourFile = [](const QString& current, int step) { return TFolderBrowser().Neighbour(current, step); };
  EXPECT_EQ(NeighbourFile(folder.Path("pic2.scr"), 1), folder.Path("pic10.scr"));
  EXPECT_EQ(NeighbourFile(folder.Path("pic2.scr"), -1), folder.Path("Pic1.scr"));
  EXPECT_EQ(NeighbourFile(folder.Path("pic10.scr"), 1), QString());
  EXPECT_EQ(NeighbourFile(folder.Path("b.scr"), -1), QString());
  // From a name no longer there, or not loadable: its place in the order.
  EXPECT_EQ(NeighbourFile(folder.Path("pic3.scr"), 1), folder.Path("pic10.scr"));
  EXPECT_EQ(NeighbourFile(folder.Path("pic3.scr"), -1), folder.Path("pic2.scr"));
  EXPECT_EQ(NeighbourFile(folder.Path("notes.txt"), 1), folder.Path("Pic1.scr"));
}

// Browsing keeps the folder's listing: listed once for any number of steps,
// again after the system reports a change, and at once when the file a step
// lands on has gone before the report came.
TEST(FolderBrowse, TheListingIsKeptUntilTheFolderChanges) {
  TFolder folder;
  for (const char* name : {"a1.scr", "a2.scr", "a3.scr", "a4.scr"}) folder.Write(name, Bytes(1));
  TFolderBrowser browser;
  EXPECT_EQ(browser.Neighbour(folder.Path("a1.scr"), 1), folder.Path("a2.scr"));
  EXPECT_EQ(browser.Neighbour(folder.Path("a2.scr"), 1), folder.Path("a3.scr"));
  EXPECT_EQ(browser.Neighbour(folder.Path("a3.scr"), -2), folder.Path("a1.scr"));
  EXPECT_EQ(browser.Listings(), 1);

  folder.Write("a2b.scr", Bytes(1));
  EXPECT_TRUE(QTest::qWaitFor([&] { return browser.Neighbour(folder.Path("a2.scr"), 1) == folder.Path("a2b.scr"); }));
  const int listed = browser.Listings();
  EXPECT_EQ(listed, 2);

  std::filesystem::remove(folder.Std("a3.scr"));
  EXPECT_EQ(browser.Neighbour(folder.Path("a2b.scr"), 1), folder.Path("a4.scr"));
  EXPECT_EQ(browser.Listings(), listed + 1);
  EXPECT_EQ(browser.Neighbour(folder.Path("a4.scr"), 1), QString());
}

TEST_F(CommandsTest, PageDownAndUpBrowseTheFolderPastDamagedFiles) {
  const Bytes a = PatternScreen(1), c = PatternScreen(3);
  Folder.Write("a1.scr", a);
  Folder.Write("a2.tap", Bytes{9, 0, 0xFF, 1, 2});  // damaged: a block cut short
  Folder.Write("a3.scr", c);
  // A length word of 1 leaves no room for flag and checksum: unreadable.
  Folder.Write("a4.tap", Join({TapeBlock(0xFF, PatternScreen(4)), Bytes{1, 0, 0}}));
  Form->LoadFile(Folder.Path("a1.scr"));
  QTest::keyClick(Form->SCR, Qt::Key_PageDown);
  EXPECT_TRUE(Form->StatusLine->Message().contains("\"a2.tap\""));
  // Damaged or not, a file that shows nothing keeps the screen on display.
  EXPECT_EQ(Form->Slots().Slot(1).FileName, Folder.Std("a1.scr"));
  EXPECT_EQ(Form->FileName->Text(), Folder.Path("a1.scr"));
  EXPECT_FALSE(Form->SCR->Empty());
  QTest::keyClick(Form->SCR, Qt::Key_PageDown);
  EXPECT_EQ(Form->Slots().Slot(1).FileName, Folder.Std("a3.scr"));
  QTest::keyClick(Form->SCR, Qt::Key_PageDown);
  // A tape that fails to read: on the status line, no box, and the screen stays.
  EXPECT_TRUE(Form->StatusLine->Message().contains("length word 1"));
  EXPECT_TRUE(Form->StatusLine->Message().contains("a4.tap"));
  EXPECT_EQ(Form->Slots().Slot(1).FileName, Folder.Std("a3.scr"));
  EXPECT_TRUE(Errors.isEmpty());
  QTest::keyClick(Form->SCR, Qt::Key_PageDown);
  EXPECT_TRUE(Form->StatusLine->Message().startsWith("No next screen file"))
      << Form->StatusLine->Message().toStdString();
  for (int i = 0; i < 3; ++i) QTest::keyClick(Form->SCR, Qt::Key_PageUp);
  EXPECT_EQ(Form->Slots().Slot(1).FileName, Folder.Std("a1.scr"));
  EXPECT_EQ(Form->Slots().Slot(1).Data, a);
}

TEST_F(CommandsTest, RecentFilesKeepTheTenNewestAndReopen) {
  QStringList stored;
  Form.reset();
  Hooks.WriteRecent = [&stored](const QStringList& files) { stored = files; };
  Hooks.ReadRecent = [] { return QStringList{"/gone/old.scr"}; };
  Form = std::make_unique<TMainForm>(Hooks, *Picker, *Hex, Player);
  QStringList paths;
  for (int i = 1; i <= 12; ++i) paths.prepend(LoadScreen(QString("s%1.scr").arg(i), PatternScreen(uint8_t(i))));
  LoadScreen("s5.scr", PatternScreen(5));  // again: moves to the front
  paths.removeAll(Folder.Path("s5.scr"));
  paths.prepend(Folder.Path("s5.scr"));
  EXPECT_EQ(stored, paths.mid(0, 10));
  EXPECT_EQ(Form->Recent().Files(), stored);

  // The menus of the picture and of the "..." button list them; one reopens.
  const std::unique_ptr<QMenu> pictureMenu = Form->PictureMenu();
  const std::unique_ptr<QMenu> buttonMenu = Form->RecentFilesMenu();
  for (QMenu* menu : {pictureMenu->findChild<QMenu*>("RecentMenu"), buttonMenu.get()}) {
    ASSERT_NE(menu, nullptr);
    auto* entry = menu->findChild<QAction*>("RecentFile3");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->toolTip(), paths[2]);
    EXPECT_EQ(menu->findChildren<QAction*>(QRegularExpression("^RecentFile")).size(), 10);
    entry->trigger();
    EXPECT_EQ(Form->Slots().Slot(1).FileName, paths[2].toStdString());
  }
}

TEST(RecentFilesStore, KeepsTheListInTheSettingsFile) {
  TFolder folder;
  TSettingsStore store(folder.Path("tessel.conf"));
  const QStringList many = {"/a/1.scr", "/a/2.tap", "/b/3.scr"};
  WriteRecentFiles(store, many);
  EXPECT_EQ(ReadRecentFiles(TSettingsStore(folder.Path("tessel.conf"))), many);
  WriteRecentFiles(store, {"/c/4.scr"});
  EXPECT_EQ(ReadRecentFiles(TSettingsStore(folder.Path("tessel.conf"))), QStringList{"/c/4.scr"});
  // A hand-edited list with blanks and repeats reads as the files it names, once each.
  EXPECT_EQ(TRecentFiles({"/x.scr", "", "/x.scr", "/y.scr"}).Files(), QStringList({"/x.scr", "/y.scr"}));
}

TEST_F(CommandsTest, ThePictureMenuHoldsTheCommands) {
  LoadScreen("m.scr", PatternScreen(1));
  const std::unique_ptr<QMenu> menu = Form->PictureMenu();
  QStringList names;
  for (QAction* action : menu->actions())
    names << (action->menu() ? action->menu()->objectName() : action->objectName());
  names.removeAll("");
  EXPECT_EQ(names, QStringList({"NextFileAction", "PreviousFileAction", "NextScreenAction", "PreviousScreenAction",
                                "RecentMenu", "CopyAction", "ExportPngAction", "ExportGifAction", "SaveAsAction",
                                "HexAction", "FullScreenAction", "AboutAction"}));
  const std::pair<const char*, QKeySequence> keys[] = {
      {"OpenAction", QKeySequence("Ctrl+O")},         {"SaveAction", QKeySequence("Ctrl+S")},
      {"SaveAsAction", QKeySequence("Ctrl+Shift+S")}, {"ExportPngAction", QKeySequence("Ctrl+E")},
      {"CopyAction", QKeySequence("Ctrl+C")},         {"HexAction", QKeySequence("Ctrl+H")},         {"QuitAction", QKeySequence("Ctrl+Q")},
      {"CloseAction", QKeySequence("Ctrl+W")},        {"FullScreenAction", QKeySequence("F11")},
      {"FitAction", QKeySequence("Ctrl+0")},          {"AboutAction", QKeySequence("F1")},
      {"NextScreenAction", QKeySequence("Alt+PgDown")}, {"PreviousScreenAction", QKeySequence("Alt+PgUp")}};
  for (auto [name, key] : keys) {
    auto* action = Form->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_EQ(action->shortcut(), key) << name;
  }
}

// Whatever phase is on display when the key is pressed, the copy holds the
// first (the one a Spectrum shows at rest), and the animation rides along.
TEST_F(CommandsTest, CtrlCCopiesTheModeAtOneTimesInTheFirstFlashPhaseWithTheGif) {
  const Bytes screen = FlashScreen(2);
  LoadScreen("c.scr", screen);
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  const QImage first = FrameImage(Rendered(DeriveMode(screen, 4), 0));
  for (int tick = 0; tick < 2; ++tick) {
    SCOPED_TRACE(tick);
    QTest::keyClick(Form->SCR, Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(256, 192));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), first);
    const QByteArray gif = QApplication::clipboard()->mimeData()->data("image/gif");
    EXPECT_TRUE(gif.startsWith("GIF89a"));
    const std::vector<uint8_t> expected = FlashGifBytes(DeriveMode(screen, 4), 1);
    EXPECT_EQ(gif, QByteArray(reinterpret_cast<const char*>(expected.data()), qsizetype(expected.size())));
    Form->TimerTimer();
  }
  // A screen without FLASH has no animation to offer.
  LoadScreen("still.scr", Screen(0x0F, 0x38));
  QTest::keyClick(Form->SCR, Qt::Key_C, Qt::ControlModifier);
  EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat("image/gif"));
}

TEST_F(CommandsTest, ExportPngAtTheChosenZoomReadsBackPixelForPixel) {
  const Bytes screen = FlashScreen(3);
  LoadScreen("rose.scr", screen);
  QTest::mouseClick(Form->Optimized, Qt::LeftButton);
  const QString out = Folder.Path("out/rose");  // no suffix: .png is added
  std::filesystem::create_directory(Folder.Std("out"));
  Answer(out, 3);
  Form->TimerTimer();  // the other phase on display: the export still takes the first
  QTest::keyClick(Form->SCR, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(Asked.Proposed, "rose.png");
  EXPECT_EQ(Asked.Filters, QStringList({"PNG image (*.png)", "GIF animation (*.gif)"}));
  EXPECT_EQ(Asked.Zoom, 2);  // the view's zoom to start from
  EXPECT_EQ(Asked.Folder, Folder.Path("") + "/");
  ASSERT_TRUE(QFileInfo::exists(out + ".png"));
  EXPECT_EQ(ReadBack(out + ".png", 0), ZoomedRgb(Rendered(DeriveMode(screen, 2), 0), 3));
  EXPECT_EQ(Settings["SaveDir"], Folder.Path("out") + "/");
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(CommandsTest, ExportGifHoldsBothFlashPhasesAt320Ms) {
  const Bytes screen = FlashScreen(4);
  LoadScreen("anim.scr", screen);
  const QString out = Folder.Path("anim.gif");
  Answer(out, 2);
  Form->ExportGifAction->trigger();
  ASSERT_TRUE(QFileInfo::exists(out)) << Errors.join("; ").toStdString();
  EXPECT_EQ(Identify(out, "%W %H %T\n"), "512 384 32\n512 384 32\n");
  EXPECT_EQ(ReadBack(out, 0), ZoomedRgb(Rendered(screen, 0), 2));
  EXPECT_EQ(ReadBack(out, 1), ZoomedRgb(Rendered(screen, 1), 2));
}

TEST_F(CommandsTest, SaveScreenAsWritesANewScrOrTapAndNeverTheOpenFile) {
  const Bytes screen = PatternScreen(5);
  const QString open = LoadScreen("pic.scr", screen);
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  const Bytes inverted = DeriveMode(screen, 4);

  Answer(Folder.Path("copy.scr"));
  QTest::keyClick(Form->SCR, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Asked.Proposed, "pic-inverted.scr");
  EXPECT_EQ(ReadBytes(Folder.Path("copy.scr")), inverted);
  // The window now shows the copy, whose name the next tape carries.

  // A name of neither kind takes the file type chosen: a tape.
  Answer(Folder.Path("copy"), 1, "Tape file (*.tap)");
  Form->SaveAsAction->trigger();
  const TAP tape(std::filesystem::path(Folder.Std("copy.tap")));
  ASSERT_EQ(tape.Count(), 2u);
  EXPECT_EQ(SpeccyNameText(TapeNameFor(tape, *tape.GetBlock(2))), "copy      ");
  EXPECT_EQ(tape.GetBlock(2)->Data(), inverted);

  // The open file itself (now copy.tap), by another spelling: refused, untouched.
  const Bytes shown = ReadBytes(Folder.Path("copy.tap"));
  Answer(Folder.Path("./copy.tap"));
  Form->SaveAsAction->trigger();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains("it is the file on display")) << Errors[0].toStdString();
  EXPECT_EQ(ReadBytes(Folder.Path("copy.tap")), shown);
  EXPECT_EQ(ReadBytes(open), screen);
}

TEST_F(CommandsTest, KeysOfTheDesktop) {
  const Bytes screen = PatternScreen(6);
  const QString path = LoadScreen("k.scr", screen);
  // Ctrl+O opens the dialog.
  bool opened = false;
  WhenModal([&] {
    auto* dialog = Form->findChild<TOpenDialog*>();
    opened = dialog && dialog->isVisible();
    if (dialog) dialog->reject();
  });
  QTest::keyClick(Form->SCR, Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(opened);
  // The offscreen platform has no window manager to hand the focus back.
  QApplication::setActiveWindow(Form.get());
  // Ctrl+S saves the mode shown into its file.
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  QTest::keyClick(Form->SCR, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(ReadBytes(path), DeriveMode(screen, 4));
  // Mnemonics reach the mode controls.
  QTest::keyClick(Form.get(), Qt::Key_O, Qt::AltModifier);
  EXPECT_TRUE(WaitUntil([&] { return Form->Original->isChecked(); }));
  // Ctrl+wheel zooms the window a step a notch; the wheel alone does nothing.
  auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(QPointF(10, 10), Form->SCR->mapToGlobal(QPointF(10, 10)), {}, {0, delta}, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Form->SCR, &event);
  };
  wheel(120, Qt::NoModifier);
  EXPECT_EQ(Form->SCR->Zoom(), 200);
  wheel(120, Qt::ControlModifier);
  EXPECT_EQ(Form->SCR->Zoom(), 300);
  wheel(-120, Qt::ControlModifier);
  EXPECT_EQ(Form->SCR->Zoom(), 200);
  // Ctrl+0: the largest zoom whose window fits the 1920 x 1080 screen.
  QTest::keyClick(Form->SCR, Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(Form->SCR->Zoom(), 400);
  // Enter in the name box opens what was typed.
  const QString other = Folder.Write("typed.scr", PatternScreen(7));
  Form->FileName->Edit()->setText(other);
  QTest::keyClick(Form->FileName->Edit(), Qt::Key_Return);
  EXPECT_EQ(Form->Slots().Slot(1).FileName, other.toStdString());
  // Ctrl+W closes the window.
  QTest::keyClick(Form->SCR, Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(Form->isVisible());
}

TEST_F(CommandsTest, FullScreenShowsOnlyThePictureAtTheLargestWholeZoom) {
  LoadScreen("f.scr", PatternScreen(8));
  QTest::keyClick(Form->SCR, Qt::Key_F11);
  EXPECT_TRUE(Form->IsFullScreen());
  EXPECT_EQ(Form->SCR->geometry(), Form->rect());
  EXPECT_FALSE(Form->SaveBtn->isVisible());
  EXPECT_EQ(Form->SCR->Zoom(), 100 * std::min(Form->width() / 256, Form->height() / 192));
  // The status line stays, at the foot of the screen, and says why a load failed.
  EXPECT_TRUE(Form->StatusLine->isVisible());
  EXPECT_EQ(Form->StatusLine->geometry().bottom(), Form->rect().bottom());
  EXPECT_EQ(Form->StatusLine->width(), Form->width());
  Form->LoadFile(Folder.Write("g.txt", Bytes(3, 1)));
  EXPECT_TRUE(Form->StatusLine->Message().contains("\"g.txt\"")) << Form->StatusLine->Message().toStdString();
  EXPECT_FALSE(Form->SCR->Empty());
  // Page Down to a tape: no "Code:" painted over the picture.
  Folder.Write("h.tap", Join({TapeBlock(0, Header(3, "HOUSE")), TapeBlock(0xFF, PatternScreen(9))}));
  QTest::keyClick(Form->SCR, Qt::Key_PageDown);
  ASSERT_EQ(Form->Slots().Slot(1).FileName, Folder.Std("h.tap"));
  EXPECT_FALSE(Form->CodeLbl->isVisible());
  EXPECT_FALSE(Form->BlockName->isVisible());
  QTest::keyClick(Form->SCR, Qt::Key_Escape);
  EXPECT_FALSE(Form->IsFullScreen());
  EXPECT_TRUE(Form->SaveBtn->isVisible());
  EXPECT_FALSE(Form->CodeLbl->isHidden());
  EXPECT_TRUE(Form->Panel1->isHidden());
  EXPECT_EQ(Form->SCR->geometry(), QRect(160, 80, 512, 384));
}

TEST_F(CommandsTest, TabEntersTheModeGroupAtTheCheckedRadio) {
  LoadScreen("t.scr", PatternScreen(9));
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  Form->activateWindow();
  Form->FileName->BrowseButton()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Form->Inverted) << QApplication::focusWidget()->objectName().toStdString();
  // Backwards from the Monochrome box with Optimized checked: Fewest, v2,
  // then the checked radio; Inverted, unchecked, is passed by.
  QTest::mouseClick(Form->Optimized, Qt::LeftButton);
  Form->Monochrome->setFocus();
  for (QWidget* expected : std::initializer_list<QWidget*>{Form->Fewest, Form->V2, Form->Optimized}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << QApplication::focusWidget()->objectName().toStdString();
  }
}

TEST_F(CommandsTest, AboutTellsVersionLicenceAndTheSettingsFile) {
  Form.reset();
  Hooks.SettingsFile = [] { return QString("/home/u/.config/Tidewell/tessel.conf"); };
  Form = std::make_unique<TMainForm>(Hooks, *Picker, *Hex, Player);
  Form->show();
  QApplication::setActiveWindow(Form.get());
  QString title, text;
  Form->ShowAbout = [&](const QString& t, const QString& x) {
    title = t;
    text = x;
  };
  QTest::keyClick(Form.get(), Qt::Key_F1);
  EXPECT_EQ(title, "About Tessel");
  EXPECT_TRUE(text.startsWith("Tessel ")) << text.toStdString();
  EXPECT_TRUE(text.contains("licen", Qt::CaseInsensitive));
  EXPECT_TRUE(text.contains("/home/u/.config/Tidewell/tessel.conf"));
}

TEST_F(CommandsTest, DialogsStartWhereTheUsersFilesAre) {
  // Nothing shown: the pictures folder when there is one, else home.
  EXPECT_EQ(Form->DialogStartFolder(), QDir::homePath() + "/");
  QDir().mkpath(QDir::homePath() + "/Pictures");
  EXPECT_EQ(Form->DialogStartFolder(), QDir::homePath() + "/Pictures/");
  QDir(QDir::homePath() + "/Pictures").removeRecursively();
  LoadScreen("d.scr", PatternScreen(10));
  EXPECT_EQ(Form->DialogStartFolder(), Folder.Path("") + "/");
  // The open dialog starts there the first time, never in the program's folder.
  QString started;
  WhenModal([&] {
    auto* dialog = Form->findChild<TOpenDialog*>();
    started = dialog->directory().absolutePath();
    dialog->reject();
  });
  Form->OpenAction->trigger();
  EXPECT_EQ(started, Folder.Path(""));
}

}  // namespace
}  // namespace tessel::test
