#include "app/screen_slots.h"

#include "foundation/file_errors.h"
#include "foundation/file_funcs.h"
#include "foundation/path_funcs.h"
#include "screen/display_modes.h"

namespace tessel {

void TScreenSlots::LoadFile(const std::string& name) {
  Events.FileNameShown(name);
  if (MatchesExtension(ExtractName(name), "scr"))
    LoadScreenFile(name);
  else if (MatchesExtension(ExtractName(name), "tap"))
    LoadTapeFile(name);
  else if (FileSize(name) == int64_t(ScreenBytes))
    LoadScreenFile(name);
  else
    ClearScreens();
}

void TScreenSlots::LoadScreenFile(const std::string& name) {
  ScreenData data;
  try {
    data = ReadAllBytes(name, MaxScreenFileBytes);
  } catch (const EFileTooLarge& error) {
    throw EFileError("Cannot open \"" + name +
                     "\": too large for a screen file: " + EFileTooLarge::SizeWords(error.Size, error.Limit));
  }
  SetScreen(name, 0, std::move(data), false);
}

void TScreenSlots::LoadTapeFile(const std::string& name) {
  const TAP tape{std::filesystem::path(name)};
  const std::vector<const TTAPBlock*> screens = ScreenBlocks(tape);
  const TTAPBlock* chosen = nullptr;
  if (screens.size() == 1)
    chosen = screens.front();
  else if (screens.size() > 1)
    chosen = Events.PickBlock(tape);
  // A picker can only return a block of this tape; anything that is no screen
  // counts as a cancel rather than reaching the renderer.
  if (chosen == nullptr || !IsScreenBlock(*chosen)) {
    ClearScreens();
    return;
  }
  SetScreen(name, uint32_t(chosen->Offset()), chosen->Data(), true);
  SetBlockName(TapeNameFor(tape, *chosen));
}

void TScreenSlots::SetScreen(const std::string& name, uint32_t fileOfs, ScreenData data, bool tap) {
  ClearScreens();
  std::optional<Frame> b1, b2;
  if (ScreenToBitmaps(data, b1, b2)) {
    for (TScreen& slot : Screens) {
      slot.FileName = name;
      slot.FileOfs = fileOfs;
      slot.TAP = tap;
    }
    Screens[0].Data = std::move(data);
    Screens[0].B1 = std::move(b1);
    Screens[0].B2 = std::move(b2);
    Events.ScreenInstalled();
  }
  Events.FileNameShown(name);
  SetBlockName(DisplayNameFromFile(name));
  Events.ScreenShown();
}

void TScreenSlots::ClearScreens() {
  Screens.fill(TScreen{});
  Events.ScreensCleared();
  Events.FileNameShown({});
}

const TScreen& TScreenSlots::Select(int mode) {
  TScreen& slot = Screens.at(std::size_t(mode - 1));
  if (slot.Data.empty() && Loaded()) {
    slot.Data = DeriveMode(Screens[0].Data, mode);
    ScreenToBitmaps(slot.Data, slot.B1, slot.B2);
  }
  return slot;
}

std::string TScreenSlots::BitCountText(int mode, char decimalSeparator) const {
  return BitCountLine(CountOneBits(Slot(mode)), decimalSeparator);
}

const Frame* TScreenSlots::FrameFor(int mode) const {
  const TScreen& slot = Slot(mode);
  if (Phase == 1 && slot.B2) return &*slot.B2;
  return slot.B1 ? &*slot.B1 : nullptr;
}

const Frame* TScreenSlots::FlashTick(int mode) {
  Phase = 1 - Phase;
  return FrameFor(mode);
}

void TScreenSlots::SetBlockName(const TSpeccyName& name) {
  FSpeccyName = name;
  Events.BlockNameSet(name);
}

}  // namespace tessel
