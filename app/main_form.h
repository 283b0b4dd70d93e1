#pragma once
// The main window: the picture with its zoom, the display modes and their
// bit-count line, opening, saving, playing and recording, the hex dump.

#include <QIcon>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <span>

#include "app/anchor_layout.h"
#include "app/folder_browse.h"
#include "app/recent_files.h"
#include "app/save_dialog.h"
#include "app/screen_slots.h"
#include "app/window_hooks.h"
#include "foundation/qt/std_form.h"

class QAction;
class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tessel {

class TFileNameEdit;
class TImportBar;
class THexForm;
class TLoadingView;
class TOpenDialog;
class TPickerForm;
class TPictureView;
class TSoundPlayer;
class TStatusLine;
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
  // Opens the first; Page Down and Page Up then go through these files
  // rather than the folder (a command line or a drop of several).
  void OpenFiles(const QStringList& files);
  // Read failures leave with a message that names the file.
  void LoadFile(const QString& name);
  // As OpenFile, but a failure only goes to the status line: browsing through
  // a folder must not stop at a modal box on every damaged file.
  // `screen`: of a file of several screens, which one to show without asking.
  void BrowseTo(const QString& name, int screen = 1);
  // The next (1) or previous (-1) screen of the file on display.
  void StepScreen(int step);

  int Mode() const;
  void SetMode(int mode);
  // Sizes the picture to factor x 256 by factor x 192 device pixels, or the
  // largest factor whose window fits the work area, and keeps the whole
  // window frame on that work area.
  void ZoomWindow(int factor);
  // The largest factor ZoomWindow can give on this monitor.
  int LargestZoom() const;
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
  // Asks where (and at which zoom) to export or save a copy; runs the save dialog unless replaced.
  std::function<TSaveChoice(const TSaveRequest& request)> AskSaveName;
  // Shows the about box; a message box unless replaced.
  std::function<void(const QString& title, const QString& text)> ShowAbout;

  // The next (step 1) or previous (-1) loadable file of the folder of the
  // file shown last; the status line says when there is none.
  void BrowseFile(int step);
  // The current mode at 1x in the first FLASH phase (and, for a FLASH
  // screen, the animated GIF beside it).
  void CopyPicture();
  void ExportPicture(bool gif);
  // The current mode as a new .scr or .tap file; never the file on display.
  void SaveScreenAs();
  void ToggleFullScreen();
  bool IsFullScreen() const { return FullScreen; }
  void ShowAboutBox();
  // The picture's context menu, made afresh (the recent files change).
  std::unique_ptr<QMenu> PictureMenu();
  std::unique_ptr<QMenu> RecentFilesMenu();
  const TRecentFiles& Recent() const { return vRecent; }
  // The caption with its placeholders filled, before any file name.
  const QString& BaseCaption() const { return vBaseCaption; }
  // Where a file dialog opens the first time: the folder of the file on
  // display, else the user's pictures folder, else home.
  QString DialogStartFolder() const;

  QLabel* Label1;
  TFileNameEdit* FileName;
  QRadioButton* Original;
  QRadioButton* Optimized;
  QCheckBox* V2;
  QCheckBox* Fewest;
  QRadioButton* Inverted;
  QCheckBox* Monochrome;
  TImportBar* ImportBar;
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
  TStatusLine* StatusLine;
  QTimer* Timer;
  QTimer* OffTimer;

  QAction* OpenAction;
  QAction* SaveAction;
  QAction* SaveAsAction;
  QAction* ExportPngAction;
  QAction* ExportGifAction;
  QAction* CopyAction;
  QAction* HexAction;
  QAction* NextFileAction;
  QAction* PreviousFileAction;
  QAction* NextScreenAction;
  QAction* PreviousScreenAction;
  QAction* FullScreenAction;
  QAction* FitAction;
  QAction* QuitAction;
  QAction* CloseAction;
  QAction* AboutAction;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool ShortcutForPicture(const QObject* watched, const QKeyEvent& key) const;
  // + and - zoom (with Ctrl wherever the focus is), Left and Right browse
  // from the picture; true when the key was used.
  bool PictureKey(const QObject* watched, const QKeyEvent& key);
  // The private message $0401: load the dropped file.
  void customEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateControls();
  void PlaceControls();
  void ConnectControls();
  void CreateActions();
  QAction* MakeAction(const char* name, const QString& text, const QKeySequence& key, std::function<void()> run);
  void UpdateActions();
  void NoteUnsavable();
  // The import bar and the status line for a picture on display; the bar hides otherwise.
  void ShowPictureState();
  // An option of the import bar changed: the picture is converted again, in the same mode.
  void ImportChanged();
  void UpdateTitle();
  void UpdateModeFocus();
  // After every load that showed a screen.
  void LoadDone();
  void KeepReachable();
  void OpenTypedName();
  void OpenRecent(const QString& file);
  void ReportLoadError(const std::string& message);
  int ZoomFor(int factor) const;
  // One zoom step up or down from the zoom on display, never below x2.
  void StepZoom(int steps);
  void FormCreate();
  void FormActivate();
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
  // A drag over any part of the window: the loadable local files it carries.
  bool DragEvent(QEvent* event);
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
  void PlaceFullScreen();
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
  void LoadFailed(const std::string& message) override;
  void LoadCancelled(const std::string& message) override;
  void LoadWarning(const std::string& message) override;

  TWindowHooks Hooks;
  TPickerForm* PickerForm = nullptr;
  THexForm* HexForm = nullptr;
  TSoundPlayer& Player;
  TScreenSlots vSlots{*this};
  // The designed 690 x 517 and a status strip of 20 under it.
  TAnchorLayout Layout{QSize(690, 537)};
  std::unique_ptr<TOpenDialog> OpenDialog;
  // The image being played: the output reads it until the sound stops.
  std::shared_ptr<const TWaveAudio> Playing;
  std::unique_ptr<TLoadingView> vLoadingView;
  // The window's place before it grew for the loading view, and its size after.
  QRect BeforeLoading;
  QSize GrownForLoading;
  QStringList DroppedFiles;
  // The files named together, or empty: browsing goes through the folder.
  QStringList BrowseList;
  // The files whose backup this run has made (canonical names): later saves keep it.
  QSet<QString> BackedUp;
  // The file of the last load tried, shown or not: browsing goes on from it.
  QString LastTried;
  TRecentFiles vRecent;
  TFolderBrowser vBrowser;
  QString vBaseCaption;
  bool FullScreen = false;
  std::vector<QWidget*> HiddenForFullScreen;
  int ReachableChecks = 0;
  // The last "does not fit" warning: a zoom that fits takes it away again.
  QString ZoomWarning;
  bool Activated = false;
  int PlayImage = 0;
  int RecImage = 2;
  // Made once: drawing a button image from SVG at four sizes cost more than
  // the rest of a mode change, which sets the Record button's image.
  std::array<QIcon, 4> vButtonImages;
  int OffTag = 0;
  static constexpr uint32_t LoadDroppedMessage = 0x0401;
  // Play sounds 16-bit mono at this rate.
  static constexpr uint16_t PlayRate = 22050;
};

}  // namespace tessel
