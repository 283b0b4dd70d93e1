#include "app/screen_slots.h"

#include <algorithm>

#include "formats/archive_screens.h"
#include "formats/file_kind.h"
#include "formats/open_screen_file.h"
#include "formats/tape_damage.h"
#include "foundation/file_errors.h"
#include "foundation/path_funcs.h"
#include "screen/display_modes.h"
#include "screen/screen_data.h"

namespace tessel {

namespace {

std::string Quoted(const std::string& name) { return "\"" + ExtractName(name) + "\""; }

// The door's reasons in the window's words: a sentence after "Cannot open
// \"FILE\": ".
std::string WindowReason(const EOpenError& error) {
  switch (error.Problem) {
    case TOpenProblem::NoSuchFile:
      return "No such file";
    case TOpenProblem::Folder:
      return "a folder, not a file";
    case TOpenProblem::OutOfMemory:
      return "there is not enough memory to read it";
    default:
      return error.what();
  }
}

// A damaged block as the window names it: the number and offset tessel-cli
// info lists, and for a screen the picker lists, the picker's own text of it
// ("OFS 00001B31 MAIN"; the name's padding is left off), so that the warning
// and the picker name it alike.
std::string BadChecksumInWindow(const TAP& tape, const TBadChecksum& bad) {
  std::string listed = PickerText(tape, std::size_t(bad.Number - 1));
  listed.erase(listed.find_last_not_of(' ') + 1);
  return BadChecksumText(bad, listed);
}

}  // namespace

bool TScreenSlots::LoadFile(const std::string& name) {
  Events.FileNameShown(name);
  TOpenedFile file;
  try {
    file = ReadOpenedFile(name);
  } catch (const EOpenError& error) {
    if (error.Problem != TOpenProblem::NoKind) throw EFileError(WindowReason(error));
    return KeepShown("Cannot show " + Quoted(name) +
                     ": it is no screen file, tape, snapshot, archive or picture (a screen file is named .scr or "
                     "holds 6912 bytes).");
  }
  switch (file.Kind) {
    case TFileKind::ScreenFile:
      return LoadScreenFile(name, file.Bytes.ToVector());
    case TFileKind::Tap:
      return LoadTapeFile(name, std::move(file.Bytes));
    default:
      return LoadScreensOf(name, std::move(file));
  }
}

// A file that shows nothing must not take away the screen the user was
// looking at (and may be about to save).
bool TScreenSlots::KeepShown(const std::string& message, bool cancelled) {
  Events.FileNameShown(Screens[0].FileName);
  if (cancelled)
    Events.LoadCancelled(message);
  else
    Events.LoadFailed(message);
  return false;
}

bool TScreenSlots::LoadScreenFile(const std::string& name, ScreenData bytes) {
  if (bytes.size() < ScreenBytes)
    return KeepShown("Cannot show " + Quoted(name) + ": it holds " + std::to_string(bytes.size()) +
                     " bytes, fewer than the 6912 of a screen.");
  SetScreen(name, 0, std::move(bytes), false);
  return true;
}

// The tape's blocks view the bytes as read: a large tape is held once.
bool TScreenSlots::LoadTapeFile(const std::string& name, TSharedBytes bytes) {
  const TLenientTape read = ReadTapeLeniently(bytes);
  const TAP& tape = read.Tape;
  const std::vector<const TTAPBlock*> screens = ScreenBlocks(tape);
  // With no screen to show, a damaged block is all there is to say: the
  // strict reader's error names it.
  if (screens.empty() && !read.BadChecksums.empty()) TAP strict(std::move(bytes));
  const TTAPBlock* chosen = nullptr;
  if (screens.size() == 1)
    chosen = screens.front();
  else if (screens.size() > 1 && WantedScreen > 0)
    chosen = screens[std::min(std::size_t(WantedScreen), screens.size()) - 1];
  else if (screens.size() > 1)
    chosen = Events.PickBlock(tape);
  // A picker can only return a block of this tape; anything that is no screen
  // counts as a cancel rather than reaching the renderer.
  if (chosen == nullptr || !IsScreenBlock(*chosen)) {
    if (screens.empty())
      return KeepShown("Cannot show " + Quoted(name) + ": the tape holds no screen" +
                       (tape.CutShortAt >= 0 ? "; " + CutShortText(tape) : std::string()) + ".");
    return KeepShown("No screen of " + Quoted(name) + " was chosen.", true);
  }
  SetScreen(name, uint32_t(chosen->Offset()), chosen->Data().ToVector(), true);
  vScreenTotal = int(screens.size());
  vScreenNumber = int(std::find(screens.begin(), screens.end(), chosen) - screens.begin()) + 1;
  SetBlockName(TapeNameFor(tape, *chosen));
  std::string damage;
  for (const TBadChecksum& bad : read.BadChecksums) {
    const std::string text = BadChecksumInWindow(tape, bad);
    damage += (damage.empty() ? "" : "; ") + text;
    // Saving would write a fresh checksum and hide that the block was damaged.
    if (bad.Offset == chosen->Offset())
      vSaveRefusal = "Cannot save " + Quoted(name) + ": " + text + ". Use Save As for a new file.";
  }
  // The cut block is no block of the tape, so the picker never lists it: the
  // offset of its length word names it alone.
  if (tape.CutShortAt >= 0) damage += (damage.empty() ? "" : "; ") + CutShortText(tape);
  if (!damage.empty()) Events.LoadWarning(Quoted(name) + ": " + damage + ".");
  return true;
}

bool TScreenSlots::LoadScreensOf(const std::string& name, TOpenedFile opened) {
  const TScreenFile file = ReadOpenedScreens(name, std::move(opened), ImportOptions);
  const TFoundScreen* chosen = ChooseScreen(file);
  if (chosen == nullptr) {
    if (file.Screens.empty()) return KeepShown("Cannot show " + Quoted(name) + ": it holds no screen.");
    return KeepShown("No screen of " + Quoted(name) + " was chosen.", true);
  }
  SetScreen(name, chosen->FileOfs, ScreenDataOf(file, *chosen).ToVector(), file.Kind);
  vPicture = file.Picture;
  vScreenTotal = int(file.Screens.size());
  vScreenNumber = int(chosen - file.Screens.data()) + 1;
  SetBlockName(chosen->Name);
  for (const std::string& note : file.Notes) Events.LoadWarning(Quoted(name) + ": " + note + ".");
  return true;
}

const TFoundScreen* TScreenSlots::ChooseScreen(const TScreenFile& file) {
  if (file.Screens.size() <= 1) return file.Screens.empty() ? nullptr : &file.Screens.front();
  if (WantedScreen > 0) return &file.Screens[std::min(std::size_t(WantedScreen), file.Screens.size()) - 1];
  std::vector<TPickerEntry> entries;
  // A TZX keeps the tape's picker: every screen block counts, but only blocks
  // with a flag other than 0 are listed, under the name of the header before them.
  if (const TAP* tape = file.Tape())
    entries = PickerEntries(*tape);
  else
    for (const TFoundScreen& screen : file.Screens)
      entries.push_back(
          {ScreenLabel(file, screen), nullptr, screen.Data, [&file, &screen] { return ScreenDataOf(file, screen); }});
  const int row = Events.PickScreen(entries, std::string(FileKindExtension(file.Kind)));
  if (row < 0 || row >= int(entries.size())) return nullptr;
  const TTAPBlock* block = entries[std::size_t(row)].Block;
  if (block == nullptr) return &file.Screens[std::size_t(row)];
  for (const TFoundScreen& screen : file.Screens)
    if (screen.Block == block) return &screen;
  return nullptr;
}

void TScreenSlots::SetScreen(const std::string& name, uint32_t fileOfs, ScreenData data, bool tap) {
  SetScreen(name, fileOfs, std::move(data), tap ? TFileKind::Tap : TFileKind::ScreenFile);
}

void TScreenSlots::SetScreen(const std::string& name, uint32_t fileOfs, ScreenData data, TFileKind kind) {
  const bool tap = kind == TFileKind::Tap || kind == TFileKind::Tzx;
  ClearScreens();
  std::optional<Frame> b1, b2;
  if (ScreenToBitmaps(data, b1, b2)) {
    for (TScreen& slot : Screens) {
      slot.FileName = name;
      slot.FileOfs = fileOfs;
      slot.TAP = tap;
      slot.Kind = kind;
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

void TScreenSlots::ReimportPicture() {
  if (!vPicture || !Loaded()) return;
  TPictureFile picture = *vPicture;
  const std::string name = Screens[0].FileName;
  TPictureImport import = ImportPicture(*picture.Source, ImportOptions);
  picture.Options = ImportOptions;
  picture.Exact = import.Exact;
  picture.BrokenCells = std::move(import.BrokenCells);
  picture.MeanError = import.MeanError;
  SetScreen(name, 0, std::move(import.Screen), TFileKind::Image);
  vPicture = std::move(picture);
}

void TScreenSlots::ClearScreens() {
  Screens.fill(TScreen{});
  vPicture.reset();
  vSaveRefusal.clear();
  vScreenNumber = vScreenTotal = 0;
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
