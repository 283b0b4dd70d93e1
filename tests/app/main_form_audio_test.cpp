// Playing, recording and saving from the main window.
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "app/main_form_fixture.h"
#include "app/picture_view.h"
#include "screen/display_modes.h"
#include "tape/screen_signal.h"

namespace tessel::test {
namespace {

class AudioTest : public MainFormTest {
 protected:
  AudioTest() {
    Form->AskWaveName = [this](const QString& folder, const QString& proposed) {
      AskedFolder = folder;
      Proposed = proposed;
      return Answer;
    };
  }
  void LoadLogoTape() {
    Form->LoadFile(Folder.Write("logo.tap", Join({TapeBlock(0, Header(3, "LOGO")), TapeBlock(0xFF, Screen(0, 0x38))})));
  }
  QString AskedFolder, Proposed, Answer;
};

TEST_F(AudioTest, PlayStartsAndStopsTheSignalOfTheCurrentMode) {
  LoadLogoTape();
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  ASSERT_EQ(Player.Plays, 1);
  const TWaveAudio expected = ScreenSignal(Form->Slots().Slot(4).Data, Form->Slots().SpeccyName());
  EXPECT_EQ(Player.Wave->Bytes(), expected.Bytes());
  EXPECT_EQ(Form->PlayImageIndex(), 1);
  EXPECT_EQ(Form->PlayBtn->toolTip(), "Stop Audio Playback");
  EXPECT_TRUE(Form->OffTimer->isActive());

  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  EXPECT_EQ(Player.Stops, 1);
  EXPECT_EQ(Form->PlayImageIndex(), 0);
  EXPECT_EQ(Form->PlayBtn->toolTip(), "Play Audio File");
  EXPECT_FALSE(Form->OffTimer->isActive());
}

TEST_F(AudioTest, TheImageStaysAliveWhilePlaying) {
  LoadLogoTape();
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  std::weak_ptr<const TWaveFile> wave = Player.Wave;
  Player.Wave.reset();  // the output may let go; the window still holds it
  EXPECT_FALSE(wave.expired());
  // Loading another screen does not stop the sound.
  Form->LoadFile(Folder.Write("other.scr", PatternScreen(1)));
  EXPECT_FALSE(wave.expired());
  EXPECT_EQ(Form->PlayImageIndex(), 1);
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  EXPECT_TRUE(wave.expired());
}

TEST_F(AudioTest, KeysPlayAndStopOnlyInTheRightState) {
  LoadLogoTape();
  QTest::keyClick(Form->SCR, Qt::Key_Escape);  // idle: swallowed
  EXPECT_EQ(Player.Plays + Player.Stops, 0);
  EXPECT_TRUE(Form->FormKeyDown(250, Qt::NoModifier));
  EXPECT_EQ(Player.Plays, 1);
  // Playing: the Play key toggles, as on a media keyboard; the second press stops.
  EXPECT_TRUE(Form->FormKeyDown(250, Qt::NoModifier));
  EXPECT_EQ(Player.Plays, 1);
  EXPECT_EQ(Player.Stops, 1);
  EXPECT_EQ(Form->PlayImageIndex(), 0);
  EXPECT_TRUE(Form->FormKeyDown(250, Qt::NoModifier));
  EXPECT_EQ(Player.Plays, 2);
  QTest::keyClick(Form->SCR, Qt::Key_Escape);
  EXPECT_EQ(Player.Stops, 2);
  EXPECT_EQ(Form->PlayImageIndex(), 0);
  EXPECT_FALSE(Form->FormKeyDown(250, Qt::ControlModifier));
}

TEST_F(AudioTest, TheKeyboardsPlayKeysStartPlayback) {
  LoadLogoTape();
  for (Qt::Key key : {Qt::Key_Play, Qt::Key_MediaPlay}) {
    // Sent by hand: QTest has no text for these keys.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(Form->SCR, &press);
    EXPECT_EQ(Player.Plays, 1) << std::hex << key;
    EXPECT_EQ(Form->PlayImageIndex(), 1);
    QTest::keyClick(Form->SCR, Qt::Key_Escape);
    EXPECT_EQ(Form->PlayImageIndex(), 0);
    Player.Plays = 0;
  }
}

TEST_F(AudioTest, TheOutputsOwnEndStopsPlayback) {
  LoadLogoTape();
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  Player.Finished();
  EXPECT_EQ(Form->PlayImageIndex(), 0);
  EXPECT_EQ(Player.Stops, 1);
  EXPECT_FALSE(Form->OffTimer->isActive());
}

// The stop timer is a safety net for an output that goes quiet without saying
// so. It must never run out before the samples can have been heard: the
// signal's Length is shorter than its samples (an all-ones screen by some 1.2 s
// at 22050 Hz), and the sound server starts late and holds a buffer.
TEST_F(AudioTest, TheStopTimerOutlastsTheRealSoundAndNeverCutsAnAdvancingOne) {
  Form->LoadFile(Folder.Write("ones.scr", Screen(0xFF, 0xFF)));
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  const auto& h = Player.Wave->Header;
  const double soundSeconds = double(h.DataSize) / h.SampleSize / h.SampleRate;
  const TWaveAudio& played = static_cast<const TWaveAudio&>(*Player.Wave);
  ASSERT_GT(soundSeconds, played.Length / 1e6 + 1.0);
  EXPECT_GE(Form->OffTimerTag() / 10.0, soundSeconds + 4.0);

  Player.StillAdvancing = true;
  const int ticks = Form->OffTimerTag();
  for (int i = 0; i < ticks + 50; ++i) Form->OffTimerTimer();
  EXPECT_EQ(Form->PlayImageIndex(), 1) << "the sound was still going out";
  Player.StillAdvancing = false;
  Form->OffTimerTimer();
  EXPECT_EQ(Form->PlayImageIndex(), 0);
  EXPECT_EQ(Player.Stops, 1);
}

TEST_F(AudioTest, TheBitCountTooltipGivesTheWholePlayTime) {
  Form->LoadFile(Folder.Write("zero.scr", Screen(0, 0)));
  const TWaveAudio zero = ScreenSignal(Screen(0, 0), Form->Slots().SpeccyName());
  const double seconds = double(zero.Header.DataSize) / zero.Header.SampleSize / zero.Header.SampleRate;
  EXPECT_EQ(Form->BitCount->toolTip(), QString("plays %1 s").arg(seconds, 0, 'f', 1));
  EXPECT_EQ(Form->BitCount->toolTip(), "plays 34.4 s");
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  EXPECT_EQ(Form->BitCount->toolTip(), "plays 61.1 s");
}

TEST_F(AudioTest, ARefusedStartIsReportedAndChangesNothing) {
  LoadLogoTape();
  Player.Refuse = true;
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].startsWith("Cannot play audio: Error 00000100: ")) << Errors[0].toStdString();
  EXPECT_EQ(Form->PlayImageIndex(), 0);
  EXPECT_EQ(Form->PlayBtn->toolTip(), "Play Back Audio");
  EXPECT_FALSE(Form->OffTimer->isActive());
}

TEST_F(AudioTest, EmptySlotsDisablePlayAndRecord) {
  EXPECT_FALSE(Form->PlayBtn->isEnabled());
  EXPECT_FALSE(Form->RecBtn->isEnabled());
  EXPECT_EQ(Form->RecImageIndex(), 2);
  EXPECT_FALSE(Form->FormKeyDown(250, Qt::NoModifier) && Player.Plays > 0);
  EXPECT_EQ(Player.Plays, 0);

  // A file without a screen keeps the one on display, and its sound plays on.
  LoadLogoTape();
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  Form->LoadFile(Folder.Write("n.txt", Bytes(5, 0)));
  EXPECT_EQ(Form->PlayImageIndex(), 1);
  EXPECT_TRUE(Form->PlayBtn->isEnabled());
  QTest::keyClick(Form->SCR, Qt::Key_Escape);
  EXPECT_EQ(Form->PlayImageIndex(), 0);
  EXPECT_TRUE(Form->PlayBtn->isEnabled());
  EXPECT_TRUE(Form->RecBtn->isEnabled());
}

// The button images are made once: every state shows the same image again,
// however often the mode changes or a sound starts and stops.
TEST_F(AudioTest, EachButtonStateShowsOneImageMadeOnce) {
  const qint64 noRecord = Form->RecBtn->icon().cacheKey();
  LoadLogoTape();
  const qint64 record = Form->RecBtn->icon().cacheKey(), play = Form->PlayBtn->icon().cacheKey();
  for (int mode = 1; mode <= 10; ++mode) {
    Form->SetMode(mode);
    EXPECT_EQ(Form->RecBtn->icon().cacheKey(), record) << mode;
  }
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  const qint64 stop = Form->PlayBtn->icon().cacheKey();
  EXPECT_NE(stop, play);
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  EXPECT_EQ(Form->PlayBtn->icon().cacheKey(), play);
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  EXPECT_EQ(Form->PlayBtn->icon().cacheKey(), stop);
  EXPECT_NE(noRecord, record);
  LoadLogoTape();
  EXPECT_EQ(Form->RecBtn->icon().cacheKey(), record);
}

TEST_F(AudioTest, RecordSavesTheSignalUnderTheTapeName) {
  LoadLogoTape();
  std::filesystem::create_directory(Folder.Std("waves"));
  Settings["SaveDir"] = Folder.Path("waves") + "/";
  Answer = Folder.Path("waves/logo");
  QTest::mouseClick(Form->RecBtn, Qt::LeftButton);
  EXPECT_EQ(Proposed, "LOGO.wav");
  EXPECT_EQ(AskedFolder, Folder.Path("waves") + "/");
  const TWaveAudio expected = ScreenSignal(Form->Slots().Slot(1).Data, Form->Slots().SpeccyName());
  EXPECT_EQ(ReadBytes(Folder.Path("waves/logo.wav")), expected.Bytes());
  EXPECT_EQ(Player.Plays, 0);
  EXPECT_EQ(Form->PlayImageIndex(), 0);
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(AudioTest, RecordAppendsWavWhenTheNameLacksIt) {
  LoadLogoTape();
  const std::pair<const char*, const char*> cases[] = {
      {"screen", "screen.wav"}, {"screen.txt", "screen.txt.wav"}, {"keep.WAV", "keep.WAV"}};
  for (auto [answer, file] : cases) {
    Answer = Folder.Path(answer);
    EXPECT_TRUE(Form->FormKeyDown(14, Qt::NoModifier));  // the record key
    EXPECT_TRUE(QFileInfo::exists(Folder.Path(file))) << file;
    EXPECT_EQ(Settings["SaveDir"], Folder.Path("") + "/");
  }
  EXPECT_FALSE(QFileInfo::exists(Folder.Path("screen.txt")));
}

TEST_F(AudioTest, ProposedNamesNeverLeaveTheFolder) {
  Form->LoadFile(Folder.Write("t.tap", Join({TapeBlock(0, Header(3, "../../etc")), TapeBlock(0xFF, Screen(0, 0x38))})));
  Answer.clear();
  QTest::mouseClick(Form->RecBtn, Qt::LeftButton);
  EXPECT_EQ(Proposed, ".._.._etc.wav");
  LoadScreen("plain.scr", Screen(0, 0x38));
  QTest::mouseClick(Form->RecBtn, Qt::LeftButton);
  EXPECT_EQ(Proposed, "plain.wav");
}

TEST_F(AudioTest, ProposedNamesHaveNoControlCharacters) {
  Answer.clear();
  const std::pair<const char*, QString> cases[] = {
      {"A\x7F"
       "B",
       "A_B.wav"},
      {"\x80X\x9F"
       "Y\x1F",
       "_X_Y_.wav"},
      // Latin-1 letters and the no-break space are printable and stay.
      {"\xA0\xE9", QString::fromUtf8("\u00A0\u00E9.wav")},
  };
  for (const auto& [name, proposed] : cases) {
    Form->LoadFile(Folder.Write("c.tap", Join({TapeBlock(0, Header(3, name)), TapeBlock(0xFF, Screen(0, 0x38))})));
    QTest::mouseClick(Form->RecBtn, Qt::LeftButton);
    EXPECT_EQ(Proposed, proposed);
  }
}

TEST_F(AudioTest, RecordWhilePlayingStopsAndSavesNothing) {
  LoadLogoTape();
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  Answer = Folder.Path("nothing.wav");
  QTest::mouseClick(Form->RecBtn, Qt::LeftButton);
  EXPECT_EQ(Form->PlayImageIndex(), 0);
  EXPECT_EQ(Player.Stops, 1);
  EXPECT_TRUE(Proposed.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Answer));
}

TEST_F(AudioTest, AFailedWaveSaveIsReportedAndLeavesNoFile) {
  LoadLogoTape();
  std::filesystem::create_directory(Folder.Std("taken.wav"));  // a folder where the file should go
  Answer = Folder.Path("taken.wav");
  QTest::mouseClick(Form->RecBtn, Qt::LeftButton);
  EXPECT_EQ(Errors.size(), 1);
  EXPECT_TRUE(QFileInfo(Folder.Path("taken.wav")).isDir());
  EXPECT_EQ(Settings.count("SaveDir"), 0u);
}

TEST_F(MainFormTest, TheSaveDialogProposesTheNameInTheSaveFolder) {
  LoadScreen("dialog.scr", Screen(0, 0x38));
  std::filesystem::create_directory(Folder.Std("out"));
  Settings["SaveDir"] = Folder.Path("out") + "/";
  WhenModal([&] {
    auto* dialog = Form->findChild<QFileDialog*>("SaveDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Save Tape Loader Wave File as...");
    EXPECT_EQ(dialog->directory().absolutePath(), Folder.Path("out"));
    EXPECT_EQ(dialog->defaultSuffix(), "wav");
    QMetaObject::invokeMethod(dialog, "accept");
  });
  QTest::mouseClick(Form->RecBtn, Qt::LeftButton);
  EXPECT_TRUE(QFileInfo::exists(Folder.Path("out/dialog.wav")));
  EXPECT_EQ(Settings["SaveDir"], Folder.Path("out") + "/");
}

TEST_F(MainFormTest, SaveWritesTheCurrentModeBackWithABackup) {
  const Bytes original = PatternScreen(8);
  const QString path = LoadScreen("pic.scr", original);
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  EXPECT_TRUE(Errors.isEmpty());
  EXPECT_EQ(ReadBytes(path), InvertScreen(original));
  EXPECT_EQ(ReadBytes(Folder.Path("pic.scr.BAK")), original);
  EXPECT_FALSE(QFileInfo::exists(Folder.Path("pic.scr.$$$")));
}

TEST_F(MainFormTest, SaveFailuresAreReportedAndLoseNothing) {
  // Nothing loaded: nothing to save, so Save cannot be pressed.
  EXPECT_FALSE(Form->SaveBtn->isEnabled());
  QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  Form->SaveAction->trigger();
  EXPECT_TRUE(Errors.isEmpty());

  const Bytes original = PatternScreen(9);
  const QString path = LoadScreen("kept.scr", original);
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  // A folder where the backup must go: the swap cannot complete.
  std::filesystem::create_directory(Folder.Std("kept.scr.BAK"));
  std::filesystem::create_directory(Folder.Std("kept.scr.BAK/inside"));
  QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_EQ(ReadBytes(path), original);

  // Another program is saving the file: the lock it holds stops this save.
  std::filesystem::remove_all(Folder.Std("kept.scr.BAK"));
  const int held = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  ::close(held);
  ASSERT_EQ(Errors.size(), 2);
  EXPECT_TRUE(Errors[1].contains("is being saved by another program")) << Errors[1].toStdString();
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_FALSE(QFileInfo::exists(Folder.Path("kept.scr.BAK")));
}

}  // namespace
}  // namespace tessel::test
