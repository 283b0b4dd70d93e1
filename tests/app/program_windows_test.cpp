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

}  // namespace
}  // namespace tessel::test
