// The program's windows start in its order, so a dialog meets the main window
// when it restores its place.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/hex_form.h"
#include "app/main_form.h"
#include "app/main_form_fixture.h"
#include "app/picker_form.h"
#include "app/program_windows.h"
#include "foundation/qt/form_helpers.h"
#include "foundation/qt/settings_store.h"
#include "foundation/qt/window_pos.h"

namespace tessel::test {
namespace {

TEST(ProgramWindows, StoredMinimisedDialogsStartMinimisedButTheMainWindowNever) {
  QTemporaryDir folder;
  TSettingsStore store(folder.filePath("tessel.conf"));
  for (const char* name : {"MainForm", "PickerForm", "HexForm"})
    store.WriteString(PlacementSection(), QString(name) + "Pos", "100,100,800,600,MIN");
  TWindowHooks hooks = PlainHooks();
  hooks.LoadWindowPos = [&store](QWidget& window) { LoadWindowPos(window, store); };
  TFakePlayer player;
  {
    TProgramWindows windows(hooks, player);
    EXPECT_EQ(MainForm(), &windows.MainForm());
    EXPECT_FALSE(windows.MainForm().windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(windows.PickerForm().windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(windows.HexForm().windowState() & Qt::WindowMinimized);
  }
  EXPECT_EQ(MainForm(), nullptr);
}

// With nothing stored, the dialogs open centred over the main window rather
// than wherever they happened to be made.
TEST(ProgramWindows, DialogsWithoutAStoredPlaceAreCentredOnTheMainWindow) {
  QTemporaryDir folder;
  TSettingsStore store(folder.filePath("tessel.conf"));
  store.WriteString(PlacementSection(), "MainFormPos", "200,150,800,600");
  TWindowHooks hooks = PlainHooks();
  hooks.LoadWindowPos = [&store](QWidget& window) { LoadWindowPos(window, store); };
  TFakePlayer player;
  TProgramWindows windows(hooks, player);
  const QRect main = windows.MainForm().geometry();
  for (QWidget* dialog : {static_cast<QWidget*>(&windows.PickerForm()), static_cast<QWidget*>(&windows.HexForm())}) {
    const QRect r = dialog->geometry();
    EXPECT_EQ(r.x(), main.x() + (main.width() - r.width()) / 2) << dialog->objectName().toStdString();
    EXPECT_EQ(r.y(), main.y() + (main.height() - r.height()) / 2) << dialog->objectName().toStdString();
  }
}

}  // namespace
}  // namespace tessel::test
