#pragma once
// .sna snapshots: 48K (49179 bytes) and 128K (131103 or 147487 bytes).

#include <cstdint>
#include <span>
#include <vector>

#include "formats/snapshot.h"

namespace tessel {

// Throws EInOutError for a file of another size or a 128K file whose length
// does not fit its paged bank.
TSnapshot ReadSna(std::span<const uint8_t> file);

// The file with the screen of the bank stored first at `screenOffset` replaced,
// in every copy of that bank; every other byte stays. Throws EInOutError when
// the file no longer is such a snapshot.
std::vector<uint8_t> WithSnaScreen(std::span<const uint8_t> file, uint32_t screenOffset,
                                   std::span<const uint8_t> screen);

}  // namespace tessel
