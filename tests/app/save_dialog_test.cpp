// The window's save dialog, run for real: which files of the folder it lists
// under each file type, and what it answers.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/name_filter.h"
#include "app/save_dialog.h"
#include "app/window_fixture.h"

namespace tessel::test {
namespace {

QStringList Listed(const QListView& list) {
  QStringList names;
  const QModelIndex root = list.rootIndex();
  for (int row = 0; row < list.model()->rowCount(root); ++row)
    names << list.model()->index(row, 0, root).data().toString();
  names.sort();
  return names;
}

TEST(SaveDialog, ListsTheFilesOfEachTypeInAnyLetterCaseAndAnswersWithTheFilterAsked) {
  TFolder folder;
  for (const char* name : {"OLD.TAP", "new.tap", "Pic.Scr", "shot.png"}) folder.Write(name, Screen(0, 7));
  const struct {
    int Chosen;  // file type picked by a key in the list of types
    QStringList Listed;
    const char* Saved;
    const char* Filter;
  } cases[] = {
      {0, {"OLD.TAP", "new.tap"}, "copy.tap", "Tape file (*.tap)"},
      {1, {"Pic.Scr"}, "copy.scr", "Screen file (*.scr)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Saved);
    QWidget parent;
    TSaveRequest request;
    request.Title = "Save Screen As";
    request.Folder = folder.Path("");
    request.Proposed = "first.tap";
    request.Filters = {"Tape file (*.tap)", "Screen file (*.scr)"};
    request.DefaultSuffix = "tap";
    QStringList listed;
    QString typeShown;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
      auto* list = dialog->findChild<QListView*>("listView");
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_TRUE(types && list && edit);
      if (c.Chosen > 0) {
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down);
      }
      typeShown = types->currentText();
      WaitUntil([&] { return Listed(*list) == c.Listed; });
      listed = Listed(*list);
      edit->setText("copy");
      static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept, by its public base
    });
    const TSaveChoice choice = RunSaveDialog(&parent, request);
    EXPECT_EQ(listed, c.Listed);
    EXPECT_EQ(typeShown, QString(c.Filter).section(" (", 0, 0)) << "the patterns stay out of sight";
    EXPECT_EQ(choice.File, folder.Path(c.Saved));
    EXPECT_EQ(choice.Filter, QString(c.Filter));
  }
}

TEST(AnyCaseFilter, MatchesEachExtensionInAnyLetterCaseAndKeepsOtherPatterns) {
  const struct {
    const char* Filter;
    const char* AnyCase;
  } cases[] = {
      {"Tape file (*.tap)", "Tape file (*.[tT][aA][pP])"},
      {"Pictures (*.png *.gif)", "Pictures (*.[pP][nN][gG] *.[gG][iI][fF])"},
      {"Snapshots (*.z80)", "Snapshots (*.[zZ]80)"},
      {"All Files (*)", "All Files (*)"},
      {"No patterns", "No patterns"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnyCaseFilter(c.Filter), c.AnyCase) << c.Filter;
}

}  // namespace
}  // namespace tessel::test
