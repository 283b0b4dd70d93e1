#include "foundation/qt/window_pos.h"
#include "foundation/qt/work_area.h"

#include "foundation/qt/form_helpers.h"
#include "foundation/qt/settings_store.h"
#include "foundation_qt/debug_capture_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "foundation_qt/qt_print_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include <cmath>
#include <memory>
#include <optional>

namespace tessel {
namespace {

// A window as the program's windows are: it restores its place when it is
// created and stores it when it is destroyed.
class TRememberingWindow : public QWidget {
 public:
  TRememberingWindow(TSettingsStore& store, const QString& name, QRect designed) : Store(store) {
    setObjectName(name);
    setGeometry(designed);
    LoadWindowPos(*this, Store);
  }
  ~TRememberingWindow() override { SaveWindowPos(this, Store); }

 private:
  TSettingsStore& Store;
};

QString StoreFile(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("Tessel.conf")); }

void ShowAndWait(QWidget& window) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

// ---- The placement text ----------------------------------------------------

TEST(ParsePlacement, ReadsTheGrammar) {
  struct TRow {
    const char* Text;
    std::optional<TPlacementText> Expected;
  };
  const TRow table[] = {
      {"120,80,690,560", TPlacementText{0, 120, 80, 690, 560, ""}},
      {"2:100,50,800,600,MAX", TPlacementText{2, 100, 50, 800, 600, "MAX,"}},
      {"1:-10,-20,300,200,MIN", TPlacementText{1, -10, -20, 300, 200, "MIN,"}},
      {"x:1,2,3,4", TPlacementText{0, 1, 2, 3, 4, ""}},
      {"a,b,300,200", TPlacementText{0, 0, 0, 300, 200, ""}},
      {"1,2,3,4,MAX,more", TPlacementText{0, 1, 2, 3, 4, "MAX,more,"}},
      {"1:5,5", std::nullopt},
      {"1,2,3", std::nullopt},
      {"", std::nullopt},
  };
  for (const TRow& row : table) {
    const std::optional<TPlacementText> got = ParsePlacement(QString::fromLatin1(row.Text));
    ASSERT_EQ(got.has_value(), row.Expected.has_value()) << row.Text;
    if (!got) continue;
    const TPlacementText& e = *row.Expected;
    EXPECT_EQ(std::tie(got->Monitor, got->Left, got->Top, got->Width, got->Height),
              std::tie(e.Monitor, e.Left, e.Top, e.Width, e.Height))
        << row.Text;
    EXPECT_EQ(got->Rest, e.Rest) << row.Text;
  }
}

TEST(PlacementSection, NamesTheDesktopSize) {
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  EXPECT_EQ(PlacementSection(), QStringLiteral("CONFIG.%1x%2").arg(desktop.width()).arg(desktop.height()));
}

// ---- One monitor ---------------------------------------------------------------

TEST(WindowPos, NormalWindowComesBackAfterARestart) {
  QTemporaryDir dir;
  {
    TSettingsStore store(StoreFile(dir));
    TRememberingWindow window(store, QStringLiteral("MainForm"), QRect(10, 10, 500, 400));
    ShowAndWait(window);
    window.setGeometry(120, 80, 690, 560);
    EXPECT_EQ(FormatPlacement(window), QStringLiteral("120,80,690,560"));
  }
  TSettingsStore store(StoreFile(dir));
  EXPECT_EQ(store.ReadString(PlacementSection(), QStringLiteral("MainFormPos"), QString()),
            QStringLiteral("120,80,690,560"));
  TRememberingWindow window(store, QStringLiteral("MainForm"), QRect(10, 10, 500, 400));
  EXPECT_EQ(window.geometry(), QRect(120, 80, 690, 560));
  ShowAndWait(window);
  EXPECT_EQ(window.geometry(), QRect(120, 80, 690, 560));
}

TEST(WindowPos, MaximisedWindowKeepsItsNormalRectangle) {
  QTemporaryDir dir;
  {
    TSettingsStore store(StoreFile(dir));
    TRememberingWindow window(store, QStringLiteral("HexForm"), QRect(50, 60, 400, 300));
    ShowAndWait(window);
    window.showMaximized();
    QTest::qWait(20);
    EXPECT_EQ(FormatPlacement(window), QStringLiteral("50,60,400,300,MAX"));
  }
  TSettingsStore store(StoreFile(dir));
  TRememberingWindow window(store, QStringLiteral("HexForm"), QRect(0, 0, 200, 100));
  ShowAndWait(window);
  EXPECT_TRUE(window.isMaximized());
  window.showNormal();
  QTest::qWait(20);
  EXPECT_EQ(window.geometry(), QRect(50, 60, 400, 300));
}

TEST(WindowPos, MinimisedOnlyForWindowsOtherThanTheMainWindow) {
  struct TRow {
    bool MainExists;
    const char* Name;
    bool Minimised;
  };
  const TRow table[] = {{true, "MainForm", false}, {true, "PickerForm", true}, {false, "PickerForm", false}};
  for (const TRow& row : table) {
    QWidget main;
    main.setObjectName(QStringLiteral("MainForm"));
    SetMainForm(row.MainExists ? &main : nullptr);
    QWidget window;
    window.setObjectName(QString::fromLatin1(row.Name));
    ApplyPlacement(window, QStringLiteral("10,20,300,200,MIN"));
    EXPECT_EQ(window.isMinimized(), row.Minimised) << row.Name << " " << row.MainExists;
    EXPECT_EQ(window.geometry(), QRect(10, 20, 300, 200));
    if (row.Minimised) {
      EXPECT_EQ(FormatPlacement(window), QStringLiteral("10,20,300,200,MIN"));
    }
    SetMainForm(nullptr);
  }
}

TEST(WindowPos, FixedSizeWindowTakesOnlyThePosition) {
  QDialog fixed;
  fixed.setObjectName(QStringLiteral("PickerForm"));
  fixed.setFixedSize(400, 300);
  ApplyPlacement(fixed, QStringLiteral("50,60,100,100"));
  EXPECT_EQ(fixed.geometry(), QRect(50, 60, 400, 300));

  QDialog hinted;
  hinted.setObjectName(QStringLiteral("StdForm"));
  hinted.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  hinted.resize(400, 300);
  ApplyPlacement(hinted, QStringLiteral("50,60,100,100"));
  EXPECT_EQ(hinted.geometry(), QRect(50, 60, 400, 300));
}

TEST(WindowPos, SizeStaysWithinTheConstraints) {
  QWidget window;
  window.setObjectName(QStringLiteral("MainForm"));
  window.setMinimumSize(500, 400);
  window.setMaximumSize(600, 450);
  ApplyPlacement(window, QStringLiteral("0,0,300,200"));
  EXPECT_EQ(window.size(), QSize(500, 400));
  ApplyPlacement(window, QStringLiteral("0,0,900,900"));
  EXPECT_EQ(window.size(), QSize(600, 450));
}

TEST(WindowPos, MalformedTextLeavesTheWindowWhereItIs) {
  for (const char* text : {"1:5,5", "garbage", "1,2,3"}) {
    QWidget window;
    window.setObjectName(QStringLiteral("MainForm"));
    window.setGeometry(30, 40, 300, 200);
    ApplyPlacement(window, QString::fromLatin1(text));
    EXPECT_EQ(window.geometry(), QRect(30, 40, 300, 200)) << text;
  }
}

TEST(WindowPos, UnquotedListInTheFileLeavesTheWindowWhereItIs) {
  // Edited by hand without quotes, a placement reads back as a list, not a text.
  QTemporaryDir dir;
  QFile file(StoreFile(dir));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral("[%1]\nMainFormPos=1,2,300,200\n").arg(PlacementSection()).toUtf8());
  file.close();
  TSettingsStore store(StoreFile(dir));
  QWidget window;
  window.setObjectName(QStringLiteral("MainForm"));
  window.setGeometry(30, 40, 300, 200);
  LoadWindowPos(window, store);
  EXPECT_EQ(window.geometry(), QRect(30, 40, 300, 200));
}

TEST(WindowPos, HugeNumbersStayWithinWhatAWindowCanTake) {
  QWidget window;
  window.setObjectName(QStringLiteral("MainForm"));
  ApplyPlacement(window, QStringLiteral("1:2147483647,-2147483648,2147483647,-5"));
  EXPECT_LE(window.x(), QWIDGETSIZE_MAX);
  EXPECT_GE(window.y(), -QWIDGETSIZE_MAX);
  EXPECT_LE(window.width(), QWIDGETSIZE_MAX);
  EXPECT_GE(window.height(), 0);
  ApplyPlacement(window, QStringLiteral("99999999999,5,300,200"));
  EXPECT_EQ(window.geometry(), QRect(0, 5, 300, 200));
}

TEST(WindowPos, UnknownMonitorNumberMeansDesktopCoordinates) {
  QWidget window;
  window.setObjectName(QStringLiteral("MainForm"));
  ApplyPlacement(window, QStringLiteral("7:10,20,300,200"));
  EXPECT_EQ(window.geometry(), QRect(10, 20, 300, 200));
}

TEST(WindowPos, NothingStoredPlacesByTheWindowsMode) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget main;
  main.setObjectName(QStringLiteral("MainForm"));
  main.setGeometry(100, 100, 400, 300);
  struct TRow {
    TPlacementMode Mode;
    QPoint MainAt;
    QPoint Expected;
  };
  const TRow table[] = {
      {TPlacementMode::Designed, {100, 100}, {30, 40}},
      {TPlacementMode::ScreenCenter, {100, 100}, {(screen.width() - 200) / 2, (screen.height() - 100) / 2}},
      {TPlacementMode::DesktopCenter, {100, 100}, {(work.width() - 200) / 2, (work.height() - 100) / 2}},
      {TPlacementMode::MainFormCenter, {100, 100}, {200, 200}},
      // The main window off the work area: centred on it no more.
      {TPlacementMode::MainFormCenter, {-5000, 100}, {(work.width() - 200) / 2, (work.height() - 100) / 2}},
  };
  SetMainForm(&main);
  for (const TRow& row : table) {
    main.move(row.MainAt);
    QWidget window;
    window.setObjectName(QStringLiteral("PickerForm"));
    window.setGeometry(30, 40, 200, 100);
    SetPlacementMode(window, row.Mode);
    ApplyPlacement(window, QString());
    EXPECT_EQ(window.pos(), row.Expected) << int(row.Mode);
    EXPECT_EQ(window.size(), QSize(200, 100));
    EXPECT_EQ(PlacementMode(window), TPlacementMode::Designed);
  }
  SetMainForm(nullptr);

  QWidget stored;
  stored.setObjectName(QStringLiteral("PickerForm"));
  SetPlacementMode(stored, TPlacementMode::ScreenCenter);
  ApplyPlacement(stored, QStringLiteral("5,6,200,100"));
  EXPECT_EQ(stored.pos(), QPoint(5, 6));
}

// A window that scaled itself when it was built is scaled only by what its
// monitor differs from the dpi it was built at.
TEST(WindowPos, NothingStoredScalesFromTheDpiTheWindowWasLaidOutAt) {
  const double monitorDpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
  const struct {
    double LayoutDpi;
    QSize Expected;
  } table[] = {
      {0, QSize(int(std::lround(200 * monitorDpi / 96)), int(std::lround(100 * monitorDpi / 96)))},
      {monitorDpi, QSize(200, 100)},
      {monitorDpi / 2, QSize(400, 200)},
  };
  for (const auto& row : table) {
    QWidget window;
    window.setObjectName(QStringLiteral("PickerForm"));
    window.setGeometry(30, 40, 200, 100);
    if (row.LayoutDpi > 0) SetLayoutDpi(window, row.LayoutDpi);
    ApplyPlacement(window, QString());
    EXPECT_EQ(window.size(), row.Expected) << row.LayoutDpi;
  }
}

TEST(WindowPos, UnnamedWindowIsNamedAfterItsClass) {
  QTemporaryDir dir;
  TSettingsStore store(StoreFile(dir));
  store.WriteString(PlacementSection(), QStringLiteral("DialogPos"), QStringLiteral("11,12,300,200"));
  QDialog first;
  first.setGeometry(1, 1, 100, 100);
  LoadWindowPos(first, store);
  EXPECT_EQ(first.objectName(), QStringLiteral("Dialog"));
  EXPECT_EQ(first.geometry(), QRect(11, 12, 300, 200));

  test::TDebugCapture debug;
  QDialog second;
  second.setGeometry(1, 1, 100, 100);
  LoadWindowPos(second, store);
  EXPECT_TRUE(second.objectName().isEmpty());
  EXPECT_EQ(second.geometry(), QRect(1, 1, 100, 100));
  EXPECT_EQ(debug.Pieces.join(QString()).trimmed(), QStringLiteral("Form \"Dialog\" already exists!"));
}

TEST(WindowPos, SaveWithoutWindowOrNameStoresNothing) {
  QTemporaryDir dir;
  TSettingsStore store(StoreFile(dir));
  test::TDebugCapture debug;
  SaveWindowPos(nullptr, store);
  EXPECT_EQ(debug.Pieces.join(QString()).trimmed(), QStringLiteral("SaveWindowPos(NIL)!"));
  QWidget unnamed;
  SaveWindowPos(&unnamed, store);
  EXPECT_FALSE(store.SectionExists(PlacementSection()));
}

TEST(WindowPos, ExplicitNameChoosesTheIdent) {
  QTemporaryDir dir;
  TSettingsStore store(StoreFile(dir));
  QWidget window;
  window.setObjectName(QStringLiteral("MainForm"));
  window.setGeometry(70, 80, 300, 200);
  SaveWindowPos(&window, store, QStringLiteral("Other"));
  EXPECT_EQ(store.ReadString(PlacementSection(), QStringLiteral("OtherPos"), QString()),
            QStringLiteral("70,80,300,200"));
  EXPECT_FALSE(store.ValueExists(PlacementSection(), QStringLiteral("MainFormPos")));

  QWidget again;
  again.setObjectName(QStringLiteral("MainForm"));
  LoadWindowPos(again, store, QStringLiteral("Other"));
  EXPECT_EQ(again.geometry(), QRect(70, 80, 300, 200));
}

TEST(WindowPos, UnwritableStoreIsReportedNotThrown) {
  QTemporaryDir dir;
  // A file where the settings file's folder should be: the file cannot be written.
  QFile blocker(dir.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TSettingsStore store(blocker.fileName() + QStringLiteral("/Tessel.conf"));
  QWidget window;
  window.setObjectName(QStringLiteral("MainForm"));
  test::TDebugCapture debug;
  EXPECT_NO_THROW(SaveWindowPos(&window, store));
  EXPECT_TRUE(debug.Pieces.join(QString()).contains(QStringLiteral("Cannot store the position of \"MainForm\"")));
}

// ---- Two monitors, each step in a program of its own ----------------------
//
// The screens are chosen once per process, so the parent tests start this test
// program again with the offscreen platform configured for the screens; the
// child tests run only there. A child that restores a window is a restarted
// program in the full sense: a new process reading the stored file.

constexpr const char* ChildStoreVariable = "TESSEL_TEST_PLACEMENT_STORE";

const char* const TwoScreens = R"({"screens":[
 {"name":"Left","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
 {"name":"Right","x":1920,"y":0,"width":1280,"height":1024,"logicalDpi":144,"logicalBaseDpi":96,"dpr":1}]})";
const char* const LeftOnly = R"({"screens":[
 {"name":"Left","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";

// Runs ScreensChild.<test> in a new process on the given screens; the child
// uses the store file in dir.
void RunChild(const QTemporaryDir& dir, const char* screens, const char* test) {
  const QString config = dir.filePath(QStringLiteral("screens.json"));
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(screens);
  file.close();

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
  env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
  env.insert(QString::fromLatin1(ChildStoreVariable), StoreFile(dir));
  env.remove(QStringLiteral("GTEST_FILTER"));
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=ScreensChild.") + QString::fromLatin1(test)});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test.")) && !output.contains(QStringLiteral("SKIPPED")))
      << output.toStdString();
}

class ScreensChild : public testing::Test {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet(ChildStoreVariable))
      GTEST_SKIP() << "runs only in a child started by the TwoScreens tests";
    Store = std::make_unique<TSettingsStore>(qEnvironmentVariable(ChildStoreVariable));
  }
  std::unique_ptr<TSettingsStore> Store;
};

TEST(TwoScreens, MaximisedOnTheSecondMonitorReopensThere) {
  QTemporaryDir dir;
  RunChild(dir, TwoScreens, "SaveMaximisedOnRight");
  TSettingsStore store(StoreFile(dir));
  EXPECT_EQ(store.ReadString(QStringLiteral("CONFIG.3200x1080"), QStringLiteral("MainFormPos"), QString()),
            QStringLiteral("2:100,50,800,600,MAX"));
  RunChild(dir, TwoScreens, "RestoreMaximisedOnRight");
}

TEST(TwoScreens, SecondMonitorUnpluggedGivesTheDesignedPlace) {
  QTemporaryDir dir;
  RunChild(dir, TwoScreens, "SaveMaximisedOnRight");
  RunChild(dir, LeftOnly, "RestoreWithLeftOnly");
}

TEST(TwoScreens, PlacementTextsAndScaling) {
  QTemporaryDir dir;
  RunChild(dir, TwoScreens, "PlacementTexts");
  RunChild(dir, TwoScreens, "DamagedTextsLeaveTheTitleBarOnAMonitor");
  RunChild(dir, TwoScreens, "ScaleFollowsTheMonitor");
}

QRect Designed() { return {30, 40, 690, 517}; }

TEST_F(ScreensChild, SaveMaximisedOnRight) {
  TRememberingWindow window(*Store, QStringLiteral("MainForm"), Designed());
  ShowAndWait(window);
  window.setGeometry(2020, 50, 800, 600);
  window.showMaximized();
  QTest::qWait(20);
  ASSERT_TRUE(window.isMaximized());
  EXPECT_EQ(window.screen()->name(), QStringLiteral("Right"));
}

TEST_F(ScreensChild, RestoreMaximisedOnRight) {
  TRememberingWindow window(*Store, QStringLiteral("MainForm"), Designed());
  ShowAndWait(window);
  EXPECT_TRUE(window.isMaximized());
  EXPECT_EQ(window.screen()->name(), QStringLiteral("Right"));
  EXPECT_TRUE(window.screen()->availableGeometry().contains(window.geometry()));
  EXPECT_EQ(window.normalGeometry(), QRect(2020, 50, 800, 600));
}

TEST_F(ScreensChild, RestoreWithLeftOnly) {
  EXPECT_EQ(PlacementSection(), QStringLiteral("CONFIG.1920x1080"));
  TRememberingWindow window(*Store, QStringLiteral("MainForm"), Designed());
  ShowAndWait(window);
  EXPECT_FALSE(window.isMaximized());
  EXPECT_EQ(window.geometry(), Designed());
}

TEST_F(ScreensChild, PlacementTexts) {
  EXPECT_EQ(PlacementSection(), QStringLiteral("CONFIG.3200x1080"));
  // Reopened: where the text puts the window again (empty: where it was).
  struct TRow {
    QRect Geometry;
    const char* Text;
    QRect Reopened;
  };
  const TRow saved[] = {
      {{2020, 50, 800, 600}, "2:100,50,800,600", {}},
      {{100, 100, 300, 200}, "1:100,100,300,200", {}},
      // Centre (1920 + 150, 520) lies on Right although the left edge is on Left.
      {{1770, 420, 600, 200}, "2:-150,420,600,200", {}},
      // Centre below Left and left of Right: on no monitor, and no part of the
      // window's top edge on one either. It comes back onto the nearest, Left.
      {{0, 1100, 300, 200}, "0,1100,300,200", {0, 880, 300, 200}},
  };
  for (const TRow& row : saved) {
    QWidget window;
    window.setObjectName(QStringLiteral("MainForm"));
    window.setGeometry(row.Geometry);
    EXPECT_EQ(FormatPlacement(window), QString::fromLatin1(row.Text));
    QWidget reopened;
    reopened.setObjectName(QStringLiteral("MainForm"));
    ApplyPlacement(reopened, QString::fromLatin1(row.Text));
    EXPECT_EQ(reopened.geometry(), row.Reopened.isNull() ? row.Geometry : row.Reopened) << row.Text;
  }
  QWidget window;
  window.setObjectName(QStringLiteral("MainForm"));
  ApplyPlacement(window, QStringLiteral("5:10,20,300,200"));
  EXPECT_EQ(window.geometry(), QRect(10, 20, 300, 200));

  QWidget centred;
  centred.resize(400, 300);
  Center(centred, *QGuiApplication::screens().at(1));
  EXPECT_EQ(centred.pos(), QPoint(1920 + 440, 362));

  // As far out as a position goes, on the second monitor: what the window
  // writes then reads back as the same place.
  QWidget far;
  far.setObjectName(QStringLiteral("MainForm"));
  ApplyPlacement(far, QStringLiteral("2:16777215,50,300,200"));
  const QString written = FormatPlacement(far);
  QWidget again;
  again.setObjectName(QStringLiteral("MainForm"));
  ApplyPlacement(again, written);
  EXPECT_EQ(again.geometry(), far.geometry()) << written.toStdString();
}

// Whatever a damaged placement text says, a window without a minimum size
// comes up with a grip of its title bar on a monitor: explicit texts of every
// form, then many made of the numbers that break arithmetic.
TEST_F(ScreensChild, DamagedTextsLeaveTheTitleBarOnAMonitor) {
  std::vector<QString> texts = {"0,0,0,0", "-5000,-5000,0,0", "2:99999,99999,0,0", "1:0,-1,1,1",
                                "3200,1080,0,0", "2:-1920,0,0,0", "0,1080,100,0,MAX", "16777215,16777215,1,1",
                                "-16777215,-16777215,16777215,16777215", "2:16777215,-16777215,0,0,MIN"};
  const int numbers[] = {0, 1, -1, 47, 48, 1079, 1080, 1919, 1920, 3199, 3200, -16777215, 16777215, INT_MAX, INT_MIN};
  std::mt19937 random(7);
  const auto any = [&] { return numbers[random() % std::size(numbers)]; };
  for (int i = 0; i < 3000; ++i)
    texts.push_back(QStringLiteral("%1:%2,%3,%4,%5").arg(random() % 4).arg(any()).arg(any()).arg(any()).arg(any()));
  int failures = 0;
  for (const QString& text : texts) {
    QWidget window;
    window.setObjectName(QStringLiteral("MainForm"));
    window.setMinimumSize(0, 0);
    ApplyPlacement(window, text);
    if (!TitleBarReachable(window.geometry(), FrameMargins(window), WorkAreas()) && ++failures <= 10)
      ADD_FAILURE() << text.toStdString() << " placed the window at " << window.geometry().x() << ","
                    << window.geometry().y() << " " << window.geometry().width() << "x" << window.geometry().height();
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(ScreensChild, ScaleFollowsTheMonitor) {
  QWidget right;
  right.setObjectName(QStringLiteral("PickerForm"));
  right.setGeometry(2100, 100, 400, 300);
  ApplyPlacement(right, QString());
  EXPECT_EQ(right.geometry(), QRect(2100, 100, 600, 450));
  ShowAndWait(right);
  EXPECT_EQ(right.screen()->name(), QStringLiteral("Right"));
  EXPECT_EQ(Scale(&right, 16), 24);
  EXPECT_EQ(Scale(&right, 3), 5);    // 4.5
  EXPECT_EQ(Scale(&right, -3), -5);  // halves away from zero
  EXPECT_EQ(Scale(&right, 1), 2);

  QWidget left;
  left.setObjectName(QStringLiteral("HexForm"));
  left.setGeometry(100, 100, 400, 300);
  ApplyPlacement(left, QString());
  EXPECT_EQ(left.geometry(), QRect(100, 100, 400, 300));
  EXPECT_EQ(Scale(&left, 16), 16);

  // A stored size is the size the user left; it is not scaled again.
  QWidget stored;
  stored.setObjectName(QStringLiteral("MainForm"));
  ApplyPlacement(stored, QStringLiteral("2:10,10,400,300"));
  EXPECT_EQ(stored.geometry(), QRect(1930, 10, 400, 300));
}

}  // namespace
}  // namespace tessel
