// Opening files in the main window: the dialog, drops, tapes and the hex dump.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <filesystem>
#include <fstream>

#include "app/file_name_edit.h"
#include "app/frame_image.h"
#include "app/hex_view.h"
#include "app/main_form_fixture.h"
#include "app/open_dialog.h"
#include "app/picture_view.h"
#include "app/screen_preview.h"

namespace tessel::test {
namespace {

QMimeData* FilesMime(const QStringList& files) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  mime->setUrls(urls);
  return mime;
}

// The picture the views show for a screen.
QImage Picture(const Bytes& screen) {
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(screen, b1, b2);
  return FrameImage(*b1);
}

// Keys as a keyboard sends them: to the window, which hands them on to an open
// popup such as a completion list.
void Type(QWidget* window, const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(window->windowHandle(), *c);
}

// The toolkit remembers the widget that took a drag-enter (as a plain pointer)
// until the drag leaves or drops, and sends every later drop there, whatever
// widget a drop is sent to. A synthetic drag must end as a real one does, or
// a drop in a later test goes to a widget that is gone.
void EndDrag(QWidget* view) {
  QDragLeaveEvent leave;
  QApplication::sendEvent(view, &leave);
}

// Sends the drag-enter the toolkit sends while dragging; true when the view
// takes it. Unless a drop follows, the drag then leaves again.
bool DragEnter(QWidget* view, const QStringList& files, bool dropFollows = false) {
  std::unique_ptr<QMimeData> mime(FilesMime(files));
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &enter);
  if (!dropFollows || !enter.isAccepted()) EndDrag(view);
  return enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
}

// A drag that enters, then drops, as the toolkit delivers a real one.
void Drop(QWidget* view, const QStringList& files) {
  ASSERT_TRUE(DragEnter(view, files, true));
  std::unique_ptr<QMimeData> mime(FilesMime(files));
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &drop);
}

TEST_F(MainFormTest, DragAcceptsExactlyOneScreenOrTapeFile) {
  const std::pair<QStringList, bool> cases[] = {{{"/x/game.scr"}, true},
                                                {{"/x/GAME.SCR"}, true},
                                                {{"/x/tape.Tap"}, true},
                                                {{"/x/tape.TZX"}, true},
                                                {{"/x/snap.sna"}, true},
                                                {{"/x/snap.Z80"}, true},
                                                {{"/x/games.zip"}, true},
                                                {{"/x/games.zip", "/x/snap.z80"}, false},
                                                {{"/x/a.scr", "/x/b.scr"}, false},
                                                {{"/x/notes.txt"}, false},
                                                {{"/x/screen"}, false},
                                                {{}, false}};
  for (const auto& [files, accepted] : cases)
    EXPECT_EQ(DragEnter(Form->SCR, files), accepted) << files.join(",").toStdString();
}

TEST_F(MainFormTest, OnlyThePictureTakesFileDrops) {
  const QString path = Folder.Write("box.scr", PatternScreen(2));
  // A file manager offers the name as text beside the link.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  mime.setText(QUrl::fromLocalFile(path).toString());
  const std::pair<QWidget*, bool> targets[] = {
      {Form->FileName->Edit(), false}, {Form->FileName, false}, {Form->SCR, true}};
  for (auto [target, taken] : targets) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_EQ(enter.isAccepted(), taken) << target->objectName().toStdString();
    if (taken) {
      EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    } else {
      // A widget that refused the enter gets no drop from the toolkit: one
      // sent anyway goes to whichever widget took the last enter.
      QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &drop);
      EXPECT_FALSE(drop.isAccepted()) << target->objectName().toStdString();
    }
    EndDrag(target);
  }
  EXPECT_TRUE(Form->FileName->Text().isEmpty());
}

TEST_F(MainFormTest, ADroppedFileLoadsAfterTheDropReturns) {
  const QString path = Folder.Write("Drop.SCR", PatternScreen(3));
  Drop(Form->SCR, {path});
  EXPECT_FALSE(Form->Slots().Loaded());  // not inside the drop
  EXPECT_TRUE(WaitUntil([&] { return Form->Slots().Loaded(); }));
  EXPECT_EQ(Form->Slots().Slot(1).FileName, path.toStdString());
}

TEST_F(MainFormTest, ADroppedFileThatCannotBeReadIsReported) {
  std::filesystem::create_directory(Folder.Std("folder.scr"));
  Drop(Form->SCR, {Folder.Path("folder.scr")});
  EXPECT_TRUE(WaitUntil([&] { return !Errors.isEmpty(); }));
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_FALSE(Errors[0].isEmpty());
}

// A file named on the command line, dropped or chosen: the message says which
// file failed and why, in a sentence, in the words of a Linux desktop.
TEST_F(MainFormTest, LoadErrorsNameTheFile) {
  std::filesystem::create_directory(Folder.Std("folder.scr"));
  Bytes bad = TapeBlock(0xFF, Bytes(10, 1));
  bad.back() ^= 1;
  Folder.Write("bad.tap", bad);
  const std::pair<QString, QString> cases[] = {
      {"nonexist.scr", "Cannot open \"%1\": No such file."},
      {"nofolder/pic.scr", "Cannot open \"%1\": No such file."},
      {"folder.scr", "Cannot open \"%1\": a folder, not a file."},
      {"bad.tap", "Cannot load \"%1\": Cannot load block 1 at offset 3: checksum does not match."},
      {"nonexist.tap", "Cannot open \"%1\": No such file."},
  };
  for (const auto& [name, message] : cases) {
    Errors.clear();
    Form->OpenFile(Folder.Path(name));
    ASSERT_EQ(Errors.size(), 1) << name.toStdString();
    EXPECT_EQ(Errors[0].toStdString(), message.arg(Folder.Path(name)).toStdString());
  }
}

// A screen file is read only up to 1 MB: a huge sparse file or a link to an
// endless device is refused, naming the file and its size, and has no preview.
TEST_F(MainFormTest, HugeOrEndlessScreenFileIsRefusedWithItsSize) {
  { std::ofstream big(Folder.Std("big.scr")); }
  std::filesystem::resize_file(Folder.Std("big.scr"), uint64_t(1) << 30);
  std::filesystem::create_symlink("/dev/zero", Folder.Std("zero.scr"));
  const std::pair<QString, QString> cases[] = {
      {"big.scr", "Cannot open \"%1\": too large for a screen file: 1073741824 bytes (at most 1048576)."},
      {"zero.scr", "Cannot open \"%1\": too large for a screen file: more than 1048576 bytes."},
  };
  for (const auto& [name, message] : cases) {
    Errors.clear();
    Form->OpenFile(Folder.Path(name));
    ASSERT_EQ(Errors.size(), 1) << name.toStdString();
    EXPECT_EQ(Errors[0].toStdString(), message.arg(Folder.Path(name)).toStdString());
    EXPECT_FALSE(PreviewFrame(Folder.Std(name)).has_value()) << name.toStdString();
  }
}

TEST_F(MainFormTest, OpenDialogLoadsTheChosenFileAndRemembersItsFolder) {
  std::filesystem::create_directory(Folder.Std("screens"));
  const QString path = Folder.Write("screens/pic.scr", PatternScreen(4));
  Settings["LoadDir"] = Folder.Path("screens") + "/";
  WhenModal([&] {
    auto* dialog = Form->findChild<TOpenDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Load Screen / Tape file");
    EXPECT_EQ(dialog->directory().absolutePath(), Folder.Path("screens"));
    EXPECT_TRUE(dialog->nameFilters().front().startsWith("All screens and tapes ("));
    EXPECT_EQ(dialog->nameFilters().back(), "All files (*)");
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  Form->FileName->BrowseButton()->click();
  EXPECT_EQ(Form->Slots().Slot(1).FileName, path.toStdString());
  EXPECT_EQ(Settings["LoadDir"], Folder.Path("screens") + "/");
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(MainFormTest, OpenDialogReportsAFileThatCannotBeRead) {
  LoadScreen("old.scr", PatternScreen(1));
  std::filesystem::create_directory(Folder.Std("odd"));
  Bytes bad = TapeBlock(0xFF, Bytes(10, 1));
  bad.back() ^= 1;  // a wrong checksum
  const QString broken = Folder.Write("odd/bad.tap", bad);
  WhenModal([&] {
    auto* dialog = Form->findChild<TOpenDialog*>();
    dialog->selectFile(broken);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  Form->FileName->BrowseButton()->click();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_EQ(Errors[0], "Cannot load \"" + broken + "\": Cannot load block 1 at offset 3: checksum does not match.");
  EXPECT_EQ(Form->Slots().Slot(1).FileName, Folder.Std("old.scr"));
  EXPECT_EQ(Settings["LoadDir"], Folder.Path("odd") + "/");
}

TEST_F(MainFormTest, EnterOnATypedNameClosesTheCompletionListWithTheDialog) {
  const QString path = Folder.Write("typed.scr", PatternScreen(4));
  Folder.Write("typo.scr", PatternScreen(5));
  Settings["LoadDir"] = Folder.Path("") + "/";
  QPointer<QWidget> popup;
  WhenModal([&] {
    auto* dialog = Form->findChild<TOpenDialog*>();
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    edit->setFocus();
    Type(dialog, "ty");
    if (!WaitUntil([&] { return edit->completer() && edit->completer()->popup()->isVisible(); })) {
      ADD_FAILURE() << "no completion list";
      dialog->reject();
      return;
    }
    popup = edit->completer()->popup();
    Type(dialog, "ped.scr");
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
  });
  Form->FileName->BrowseButton()->click();
  ASSERT_EQ(Form->Slots().Slot(1).FileName, path.toStdString());
  ASSERT_FALSE(popup.isNull());
  EXPECT_FALSE(popup->isVisible());
  // The next click on the window reaches the control under it.
  const QPoint indicator = Form->Optimized->mapTo(Form.get(), QPoint(8, Form->Optimized->height() / 2));
  QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {}, indicator);
  EXPECT_TRUE(Form->Optimized->isChecked());
}

TEST_F(MainFormTest, TheReopenedOpenDialogPreviewsTheFileStillSelected) {
  const Bytes screen = PatternScreen(6);
  const QString path = Folder.Write("again.scr", screen);
  Settings["LoadDir"] = Folder.Path("") + "/";
  WhenModal([&] {
    auto* dialog = Form->findChild<TOpenDialog*>();
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  Form->FileName->BrowseButton()->click();
  ASSERT_EQ(Form->Slots().Slot(1).FileName, path.toStdString());
  QImage shown;
  WhenModal([&] {
    auto* dialog = Form->findChild<TOpenDialog*>();
    shown = dialog->Preview->Picture();
    dialog->reject();
  });
  Form->FileName->BrowseButton()->click();
  EXPECT_EQ(shown, Picture(screen));
}

TEST_F(MainFormTest, CancelledOpenDialogChangesNothing) {
  WhenModal([&] { Form->findChild<TOpenDialog*>()->reject(); });
  Form->FileName->BrowseButton()->click();
  EXPECT_EQ(Settings.count("LoadDir"), 0u);
  EXPECT_FALSE(Form->Slots().Loaded());
}

TEST(OpenDialogPreview, ShowsTheFirstScreenOfATapeAndNothingForOthers) {
  TFolder folder;
  const Bytes first = PatternScreen(1), second = PatternScreen(2);
  const struct {
    const char* Name;
    Bytes Content;
    const Bytes* Shown;
  } cases[] = {
      {"two.tap", Join({TapeBlock(0, Header(3, "A")), TapeBlock(0xFF, first), TapeBlock(0xFF, second)}), &first},
      {"pic.SCR", second, &second},
      {"short.scr", Bytes(6000, 1), nullptr},
      {"plain", first, nullptr},
      {"none.tap", TapeBlock(0xFF, Bytes(10, 1)), nullptr},
      {"broken.tap", Join({TapeBlock(0xFF, first), Bytes{2, 0, 0xFF, 0}}), nullptr},
  };
  TOpenDialog dialog;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dialog.PreviewFile(folder.Write(c.Name, c.Content));
    if (c.Shown) {
      std::optional<Frame> b1, b2;
      ScreenToBitmaps(*c.Shown, b1, b2);
      EXPECT_EQ(dialog.Preview->Picture(), FrameImage(*b1));
    } else {
      EXPECT_TRUE(dialog.Preview->Empty());
    }
  }
  EXPECT_TRUE(dialog.Preview->Smooth());
}

TEST(OpenDialogPreview, AClickInTheListPreviewsThatFile) {
  TFolder folder;
  const Bytes screen = PatternScreen(5);
  const QString path = folder.Write("pick.scr", screen);
  TOpenDialog dialog;
  dialog.Prepare(folder.Path(""));
  dialog.show();
  auto* list = dialog.findChild<QListView*>("listView");
  ASSERT_NE(list, nullptr);
  QModelIndex item;
  ASSERT_TRUE(WaitUntil([&] {
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row)
      if (list->model()->index(row, 0, root).data().toString() == "pick.scr") item = list->model()->index(row, 0, root);
    return item.isValid();
  }));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(screen, b1, b2);
  EXPECT_EQ(dialog.Preview->Picture(), FrameImage(*b1));
  EXPECT_TRUE(dialog.Preview->isVisible());
  dialog.reject();
}

TEST(OpenDialogPreview, AFileSelectedWithoutAClickIsPreviewed) {
  TFolder folder;
  const Bytes first = PatternScreen(7), second = PatternScreen(8);
  const QString firstPath = folder.Write("first.scr", first);
  folder.Write("second.tap", Join({TapeBlock(0, Header(3, "S")), TapeBlock(0xFF, second)}));
  TOpenDialog dialog;
  dialog.Prepare(folder.Path(""));
  dialog.show();
  auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);

  dialog.selectFile(firstPath);
  EXPECT_EQ(dialog.Preview->Picture(), Picture(first));

  // Typing goes to the focused name box, which the dialog reads differently.
  QApplication::setActiveWindow(&dialog);
  edit->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));

  const struct {
    const char* Typed;
    const Bytes* Shown;
  } typed[] = {{"second.tap", &second}, {"sec", nullptr}, {"first.scr", &first}, {"firs", nullptr}};
  for (const auto& t : typed) {
    SCOPED_TRACE(t.Typed);
    edit->clear();
    QTest::keyClicks(edit, t.Typed);
    if (t.Shown)
      EXPECT_EQ(dialog.Preview->Picture(), Picture(*t.Shown));
    else
      EXPECT_TRUE(dialog.Preview->Empty());
  }
  dialog.reject();
}

TEST(OpenDialogFolder, DropsTheTrailingDelimiterExceptAtTheRoot) {
  EXPECT_EQ(DialogFolder("/home/user/screens/"), "/home/user/screens");
  EXPECT_EQ(DialogFolder("/"), "/");
}

TEST_F(MainFormTest, TapeWithSeveralScreensAsksThePicker) {
  const Bytes first = PatternScreen(1), second = PatternScreen(2);
  const QString tape = Folder.Write("two.tap", Join({TapeBlock(0, Header(3, "TITLE")), TapeBlock(0xFF, first),
                                                     TapeBlock(0, Header(3, "MAIN")), TapeBlock(0xFF, second)}));
  WhenModal([&] {
    ASSERT_TRUE(Picker->isVisible());
    Picker->Screens->setCurrentRow(1);
    Picker->OkBtn->click();
  });
  Form->LoadFile(tape);
  EXPECT_EQ(Form->Slots().Slot(1).Data, second);
  EXPECT_EQ(Form->BlockName->text(), "MAIN      ");

  WhenModal([&] { QTest::keyClick(Picker->Screens, Qt::Key_Escape); });
  Form->LoadFile(tape);
  EXPECT_FALSE(Form->Slots().Loaded());
  EXPECT_FALSE(Form->PlayBtn->isEnabled());
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(MainFormTest, DoubleClickShowsTheCurrentModesBytes) {
  LoadScreen("h.scr", Screen(0x0F, 0x38));
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  WhenModal([&] {
    ASSERT_TRUE(Hex->isVisible());
    EXPECT_EQ(Hex->windowTitle(), QString::fromUtf8("Hex Dump \u2014 h.scr, Inverted"));
    EXPECT_EQ(Hex->HexDump->Size(), 6912u);
    EXPECT_TRUE(Hex->HexDump->Row(0).startsWith("4000  F0 F0"));
    QTest::keyClick(Hex->HexDump, Qt::Key_Escape);
  });
  QTest::mouseDClick(Form->SCR, Qt::LeftButton);
  EXPECT_FALSE(Hex->isVisible());
}

TEST_F(MainFormTest, DoubleClickWithNothingLoadedShowsAnEmptyDump) {
  WhenModal([&] {
    EXPECT_EQ(Hex->HexDump->Size(), 0u);
    EXPECT_EQ(Hex->windowTitle(), "Hex Dump");
    Hex->OkBtn->click();
  });
  QTest::mouseDClick(Form->SCR, Qt::LeftButton);
  EXPECT_FALSE(Hex->isVisible());
}

}  // namespace
}  // namespace tessel::test
