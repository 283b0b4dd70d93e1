#pragma once
// .z80 snapshots: version 1 (48K, compressed or not) and versions 2 and 3
// (48K and 128K machines, compressed and uncompressed pages).

#include <cstdint>
#include <span>
#include <vector>

#include "formats/snapshot.h"

namespace tessel {

// Throws EInOutError naming the offset for a header, page or packed run that
// does not fit, an unknown version and a machine other than 48K or 128K.
TSnapshot ReadZ80(std::span<const uint8_t> file);

// The file with the screen of the bank at `screenOffset` replaced. A page
// stored uncompressed is written in place; a compressed one is packed again and
// the file put together anew around it (version 1: the whole memory and its end
// marker). Registers, other pages and trailing bytes stay as they were.
std::vector<uint8_t> WithZ80Screen(std::span<const uint8_t> file, uint32_t screenOffset,
                                   std::span<const uint8_t> screen);

}  // namespace tessel
