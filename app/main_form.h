#pragma once
// The main window: the picture with its zoom, the display modes and their
// bit-count line, opening, saving, playing and recording, the hex dump.

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <span>

#include "app/anchor_layout.h"
#include "app/screen_slots.h"
#include "app/window_hooks.h"
#include "foundation/qt/std_form.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tessel {

class TFileNameEdit;
class THexForm;
class TLoadingView;
class TOpenDialog;
class TPickerForm;
class TPictureView;
class TSoundPlayer;
class TWaveAudio;

class TMainForm : public TFormOperations<QWidget>, private TSlotsEvents {
  Q_OBJECT

 public:
  // The dialogs come after the main window, so that they meet it when they
  // restore their places (a minimised dialog only starts minimised then).
  TMainForm(TWindowHooks hooks, TSoundPlayer& player, QWidget* parent = nullptr);
  TMainForm(TWindowHooks hooks, TPickerForm& picker, THexForm& hex, TSoundPlayer& player, QWidget* parent = nullptr);
  void SetDialogs(TPickerForm& picker, THexForm& hex);
  ~TMainForm() override;

  // Runs the load as the open dialog and drops do; errors go to the error box.
  void OpenFile(const QString& name);
  // Read failures leave with a message that names the file.
  void LoadFile(const QString& name);

  int Mode() const;
  void SetMode(int mode);
  void ZoomWindow(int factor);
  // Key as a virtual-key number; true when the window used it.
  bool FormKeyDown(int key, Qt::KeyboardModifiers shift);

  const TScreenSlots& Slots() const { return vSlots; }
  int PlayImageIndex() const { return PlayImage; }
  int RecImageIndex() const { return RecImage; }
  int OffTimerTag() const { return OffTag; }
  // The live loading view, while a sound plays; null before the first Play.
  const TLoadingView* LoadingView() const { return vLoadingView.get(); }

  // The handlers of the FLASH timer and of the stop timer.
  void TimerTimer();
  void OffTimerTimer();

  // Asks for the WAV file's name: starting folder and proposed name in, the
  // chosen name out (empty when cancelled). Runs the save dialog unless replaced.
  std::function<QString(const QString& folder, const QString& proposed)> AskWaveName;

  QLabel* Label1;
  TFileNameEdit* FileName;
  QRadioButton* Original;
  QRadioButton* Optimized;
  QCheckBox* V2;
  QCheckBox* Fewest;
  QRadioButton* Inverted;
  QCheckBox* Monochrome;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QToolButton* SpeedButton4;
  QToolButton* SpeedButton3;
  TPictureView* SCR;
  QPushButton* PlayBtn;
  QPushButton* RecBtn;
  QLabel* CodeLbl;
  QLabel* BlockName;
  QFrame* Panel1;
  QLabel* VrMatrixLabel1;
  QLabel* Percent;
  QLabel* BitCount;
  QCheckBox* Smooth;
  QPushButton* SaveBtn;
  QTimer* Timer;
  QTimer* OffTimer;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The private message $0401: load the dropped file.
  void customEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateControls();
  void PlaceControls();
  void ConnectControls();
  void FormCreate();
  void FormResize();
  void SizeBtnClick(QToolButton* button);
  void SCRResize();
  void SmoothClick();
  void SCRDblClick();
  void ModeChanged();
  // v2 and Fewest are exclusive variants of Optimized: checking one clears the other.
  void VariantClick(QCheckBox* clicked, QCheckBox* other);
  void FileNameClickBtn();
  void DropFiles(const QStringList& files);
  // Without a sender (the record button) it records instead of playing.
  void PlayBtnClick(QObject* sender);
  void RecBtnClick();
  void RecordWave(const TWaveAudio& wave);
  QString RunSaveDialog(const QString& folder, const QString& proposed);
  void SaveBtnClick();
  void SetPlayImage(int index);
  void SetRecImage(int index);
  void UpdateAudioButtons();
  void UpdatePlayTime();
  void KeepOnScreen();
  // While playing, the picture view shows the display loading the sound.
  void ShowLoading(std::span<const uint8_t> screen);
  void EndLoading();
  void Guarded(const std::function<void()>& action);

  // TSlotsEvents
  void FileNameShown(const std::string& name) override;
  void ScreensCleared() override;
  void ScreenInstalled() override;
  void BlockNameSet(const TSpeccyName& name) override;
  void ScreenShown() override;
  const TTAPBlock* PickBlock(const TAP& tape) override;
  int PickScreen(const std::vector<TPickerEntry>& entries, const std::string& kind) override;
  void LoadNote(const std::string& text) override;

  TWindowHooks Hooks;
  TPickerForm* PickerForm = nullptr;
  THexForm* HexForm = nullptr;
  TSoundPlayer& Player;
  TScreenSlots vSlots{*this};
  TAnchorLayout Layout{QSize(690, 517)};
  std::unique_ptr<TOpenDialog> OpenDialog;
  // The image being played: the output reads it until the sound stops.
  std::shared_ptr<const TWaveAudio> Playing;
  std::unique_ptr<TLoadingView> vLoadingView;
  // The window's place before it grew for the loading view, and its size after.
  QRect BeforeLoading;
  QSize GrownForLoading;
  QString DroppedFile;
  int PlayImage = 0;
  int RecImage = 2;
  int OffTag = 0;
  static constexpr uint32_t LoadDroppedMessage = 0x0401;
  // Play sounds 16-bit mono at this rate.
  static constexpr uint16_t PlayRate = 22050;
};

}  // namespace tessel
