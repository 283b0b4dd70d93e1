#pragma once
// The list of the tape picker: every screen block with its offset and the name
// of the header directly before it.

#include <string>
#include <vector>

#include "tape/tap_reader.h"

namespace tessel {

struct TPickerEntry {
  std::string Text;  // "OFS 00000018 TITLE     "
  const TTAPBlock* Block;
};

std::vector<TPickerEntry> PickerEntries(const TAP& tape);

}  // namespace tessel
