#pragma once
// The list of the picker: for a tape every screen block with its offset and the
// name of the header directly before it; for other files one line a screen.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tape/tap_reader.h"

namespace tessel {

struct TPickerEntry {
  std::string Text;                  // "OFS 00000018 TITLE     "
  const TTAPBlock* Block = nullptr;  // a tape's block; null for other files
  std::span<const uint8_t> Data;     // the screen the preview shows
};

std::vector<TPickerEntry> PickerEntries(const TAP& tape);

}  // namespace tessel
