#pragma once
// Writing a screen back into the file it came from, whatever its kind, through
// the safe save path (temporary copy, backup, checked writes).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "screen/save_back.h"
#include "screen/screen_slot.h"

namespace tessel {

// Throws ESaveError with a sentence for the user: for an archive, which is
// never written, and whenever the file no longer holds the screen's place.
// `backup`: see TBackup (the window keeps one backup a run).
void SaveScreen(const TScreen& slot, TBackup backup = TBackup::Make);
void SaveScreen(const std::string& fileName, TFileKind kind, uint32_t fileOfs, std::span<const uint8_t> data,
                TBackup backup = TBackup::Make);

// The new contents of `file`, of `kind`, with `data` written at the screen
// known by `fileOfs`: the part of a save that needs no disk, for tests and
// fuzzers. Throws EInOutError like the format's writer.
std::vector<uint8_t> WithScreen(TFileKind kind, std::span<const uint8_t> file, uint32_t fileOfs,
                                std::span<const uint8_t> data);

}  // namespace tessel
