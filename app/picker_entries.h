#pragma once
// The list of the picker: for a tape every screen block with its offset and the
// name of the header directly before it; for other files one line a screen.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tape/shared_bytes.h"
#include "tape/tap_reader.h"

namespace tessel {

struct TPickerEntry {
  std::string Text;                  // "OFS 00000018 TITLE     "
  const TTAPBlock* Block = nullptr;  // a tape's block; null for other files
  std::span<const uint8_t> Data;     // the screen the preview shows
  // For a screen still packed in an archive (Data empty): inflates it when
  // its row is selected, so that the list opens without reading any member.
  std::function<TSharedBytes()> Load;
};

std::vector<TPickerEntry> PickerEntries(const TAP& tape);
// The text the picker lists the tape's block `index` (0-based) under, as
// PickerEntries gives it; empty for a block the picker does not list (a
// header, a program, any block but a screen with a flag other than 0).
std::string PickerText(const TAP& tape, std::size_t index);

}  // namespace tessel
