#pragma once
// Writes a rendering back into the screen file or tape it was loaded from,
// through a temporary copy, keeping the previous contents as a backup.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>
#include <stdexcept>
#include <string>
#include <system_error>

#include "screen/screen_slot.h"

namespace tessel {

class ESaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first save of a file in a program run makes its backup; later saves in
// the same run keep that backup, so it still holds the file as it was before
// the run (Emacs's rule). KeepExisting makes one all the same where F.BAK is gone.
enum class TBackup { Make, KeepExisting };

// F.$$$ is prepared beside F, F.BAK becomes a second name of F (or a copy of
// it) and F.$$$ is renamed over F, so F exists under its name at every moment.
// A file with several hard links, or one whose owner the saver cannot give to
// a new file, is rewritten where it is after F.BAK got a copy of it. A link is
// followed: the file it leads to is saved. For a tape, FileOfs is the block's
// first data byte and only that block's data and checksum change; a screen
// file must still have the length it was loaded with. Throws ESaveError with a
// sentence for the user; on failure nothing is lost and the temporary file is
// gone (see save_back.cpp for what is where). A save holds a lock on F
// throughout: a second save of F meanwhile fails at once.
void SaveBack(const std::string& fileName, uint32_t fileOfs, bool tap, std::span<const uint8_t> data,
              TBackup backup = TBackup::Make);
void SaveBack(const TScreen& slot);

// The renames of a save: the new backup over the old one, then F.$$$ over F.
// Each replaces its target in one step. Tests pass one that fails on demand.
using TRenameFile = std::function<std::error_code(const std::string& from, const std::string& to)>;
// Called after each step of a save with the step's name; tests end the
// process there to see what every moment leaves on disk.
using TSaveStepHook = std::function<void(const char* step)>;
struct TSaveHooks {
  TRenameFile Rename;  // empty: rename(2)
  TSaveStepHook AfterStep;
};
void SaveBack(const std::string& fileName, uint32_t fileOfs, bool tap, std::span<const uint8_t> data,
              const TRenameFile& rename);
void SaveBack(const std::string& fileName, uint32_t fileOfs, bool tap, std::span<const uint8_t> data,
              const TSaveHooks& hooks, TBackup backup = TBackup::Make);

// For formats whose bytes around the screen must be found again or recomputed
// (TZX blocks, snapshots, +3DOS files): NewContents gets the file as it is on
// disk now and returns all of its new contents, or throws an exception whose
// message says why the file cannot take the screen (the save then stops with
// the file unchanged). Backup, temporary copy and swap are those above.
using TNewContents = std::function<std::vector<uint8_t>(std::span<const uint8_t> current)>;
void SaveBack(const std::string& fileName, const TNewContents& newContents, TBackup backup = TBackup::Make);
void SaveBack(const std::string& fileName, const TNewContents& newContents, const TSaveHooks& hooks,
              TBackup backup = TBackup::Make);

// The backup F.BAK and the temporary copy F.$$$ keep F's whole name, so
// game.scr and game.tap in one folder never share them (game.scr.BAK,
// game.tap.BAK). A new backup is made under F.BAK.$$$ first when it replaces
// an old one.
std::string BackupFileName(const std::string& fileName);
std::string SaveTempFileName(const std::string& fileName);
std::string BackupTempFileName(const std::string& fileName);

}  // namespace tessel
