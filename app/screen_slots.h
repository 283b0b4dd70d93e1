#pragma once
// The display slots of the main window and the road from a file name to a
// shown screen, kept free of widgets so that it runs without a display.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/picker_entries.h"
#include "formats/open_screen_file.h"
#include "formats/screen_file.h"
#include "screen/display_modes.h"
#include "screen/screen_slot.h"
#include "tape/tap_reader.h"
#include "tape/tape_screens.h"

namespace tessel {

// What the slots tell the window while they load; the defaults ignore everything.
class TSlotsEvents {
 public:
  virtual ~TSlotsEvents() = default;
  virtual void FileNameShown(const std::string& /*name*/) {}
  // The slots were emptied (the FLASH timer must stop).
  virtual void ScreensCleared() {}
  // Slot 1 holds a new screen: the window sets mode 1, the timer and the buttons.
  virtual void ScreenInstalled() {}
  virtual void BlockNameSet(const TSpeccyName& /*name*/) {}
  // The end of every SetScreen: the view takes its zoom.
  virtual void ScreenShown() {}
  // Several screens on one tape: the user picks one, or none to cancel. The
  // block belongs to the tape and lives as long as it.
  virtual const TTAPBlock* PickBlock(const TAP& /*tape*/) { return nullptr; }
  // Several screens in a TZX tape, a snapshot or an archive: the user picks an
  // entry, or -1 to cancel. `kind` is the kind's usual extension ("TZX").
  virtual int PickScreen(const std::vector<TPickerEntry>& /*entries*/, const std::string& /*kind*/) { return -1; }
  // A load ended without a screen (no error was raised): a sentence that
  // names the file and says why. The slots keep the screen they held, and
  // the name box has been given its file back.
  virtual void LoadFailed(const std::string& /*message*/) {}
  // The picker was cancelled: nothing changed but the sentence that says so.
  virtual void LoadCancelled(const std::string& /*message*/) {}
  // A screen was installed from a file that was not read whole (the damaged
  // or cut-off rest of a tape, archive members that could not be read): one
  // sentence. Any reader may report one.
  virtual void LoadWarning(const std::string& /*message*/) {}
};

class TScreenSlots {
 public:
  explicit TScreenSlots(TSlotsEvents& events) : Events(events) {}

  // By kind (FileKindOf: the extension, or a signature where it lies): a screen
  // file, a tape, a TZX tape, a snapshot, a +3DOS file or an archive; a file of
  // no kind is a screen only when it is exactly 6912 bytes long. Read failures
  // and rejected files throw and leave the slots as they were. A load that ends
  // without a screen reports LoadFailed (or LoadCancelled), leaves the slots
  // as they were too and answers false.
  bool LoadFile(const std::string& name);
  bool LoadScreenFile(const std::string& name, ScreenData bytes);
  bool LoadTapeFile(const std::string& name, TSharedBytes bytes);
  // TZX tapes, snapshots, +3DOS files and archives: one screen shows at once,
  // several go to the picker.
  bool LoadScreensOf(const std::string& name, TOpenedFile opened);
  void SetScreen(const std::string& name, uint32_t fileOfs, ScreenData data, bool tap);
  void SetScreen(const std::string& name, uint32_t fileOfs, ScreenData data, TFileKind kind);
  void ClearScreens();

  // Slot of mode 1..10, derived from slot 1 on its first use after a load. With
  // slot 1 empty nothing is derived and the slot stays empty.
  const TScreen& Select(int mode);
  const TScreen& Slot(int mode) const { return Screens.at(std::size_t(mode - 1)); }
  bool Loaded() const { return !Screens[0].Data.empty(); }
  bool HasFlash() const { return Screens[0].B2.has_value(); }

  std::string BitCountText(int mode, char decimalSeparator) const;

  // The frame a FLASH phase shows for a mode: B2 in phase 1 where the slot has
  // one, else B1; null for an empty slot.
  const Frame* FrameFor(int mode) const;
  // Advances the FLASH phase, which runs on across loads.
  const Frame* FlashTick(int mode);
  int FlashPhase() const { return Phase; }

  const TSpeccyName& SpeccyName() const { return FSpeccyName; }
  void SetBlockName(const TSpeccyName& name);

  // Which of the tape's screens is shown, 1-based, and how many it holds; 0
  // and 0 for a screen file or when nothing is shown.
  int ScreenNumber() const { return vScreenNumber; }
  int ScreenTotal() const { return vScreenTotal; }
  // Why the screen on display must not be saved back into its file (a tape
  // block whose checksum does not match), or empty.
  const std::string& SaveRefusal() const { return vSaveRefusal; }
  // 0: a file of several screens asks the picker; n: it shows its screen n
  // (the last where it has fewer) without asking, as browsing does.
  int WantedScreen = 0;
  // How a picture becomes the screen of slot 1.
  TImportOptions ImportOptions;
  // The picture on display, when slot 1 came from one; null otherwise.
  const std::optional<TPictureFile>& Picture() const { return vPicture; }
  // Converts the picture on display again with ImportOptions, from the
  // picture kept in memory; the slots start afresh as after a load.
  void ReimportPicture();

 private:
  const TFoundScreen* ChooseScreen(const TScreenFile& file);
  // The name box goes back to the file on display; always false.
  bool KeepShown(const std::string& message, bool cancelled = false);

  TSlotsEvents& Events;
  std::optional<TPictureFile> vPicture;
  std::array<TScreen, ModeCount> Screens;
  TSpeccyName FSpeccyName = DefaultSpeccyName();
  int Phase = 0;
  int vScreenNumber = 0, vScreenTotal = 0;
  std::string vSaveRefusal;
};

}  // namespace tessel
