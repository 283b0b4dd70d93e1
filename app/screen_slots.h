#pragma once
// The display slots of the main window and the road from a file name to a
// shown screen, kept free of widgets so that it runs without a display.

#include <array>
#include <cstdint>
#include <string>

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
  // A load ended without a screen (no error was raised): a sentence that
  // names the file and says why. The slots are empty.
  virtual void LoadFailed(const std::string& /*message*/) {}
  // A screen was installed, but something about its file deserves a word
  // (a tape whose later blocks are damaged or cut off). Any reader may report one.
  virtual void LoadWarning(const std::string& /*message*/) {}
};

class TScreenSlots {
 public:
  explicit TScreenSlots(TSlotsEvents& events) : Events(events) {}

  // By extension: "scr" a screen file, "tap" a tape, else a screen only when the
  // file is exactly 6912 bytes long. Read failures and rejected tapes throw and
  // leave the slots as they were. A load that ends without a screen reports
  // LoadFailed.
  void LoadFile(const std::string& name);
  void LoadScreenFile(const std::string& name);
  void LoadTapeFile(const std::string& name);
  void SetScreen(const std::string& name, uint32_t fileOfs, ScreenData data, bool tap);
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

 private:
  TSlotsEvents& Events;
  std::array<TScreen, ModeCount> Screens;
  TSpeccyName FSpeccyName = DefaultSpeccyName();
  int Phase = 0;
  int vScreenNumber = 0, vScreenTotal = 0;
};

}  // namespace tessel
