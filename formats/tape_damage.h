#pragma once
// What is damaged in a .tap tape, in the words the window and tessel-cli share,
// and a reading of a tape whose blocks fail their checksums.

#include <cstdint>
#include <string>
#include <vector>

#include "tape/tap_reader.h"

namespace tessel {

// A block whose checksum does not match: its 1-based number and the offset of
// its first data byte, the offset `tessel-cli info` lists for it.
struct TBadChecksum {
  int32_t Number = 0;
  int64_t Offset = 0;
};

struct TLenientTape {
  TAP Tape;
  std::vector<TBadChecksum> BadChecksums;
};

// A Spectrum loads a block whose checksum does not match and only then says
// "R Tape loading error", so its bytes are there to be shown. This reading
// takes such blocks as they are (the strict TAP reader refuses the whole
// tape); any other fault throws what the TAP reader throws. The tape's blocks
// view `bytes`; only a tape with such a block is copied, to put it right.
TLenientTape ReadTapeLeniently(TSharedBytes bytes);

// "block 2 at offset 24: the checksum does not match"; with `alias`, another
// name for the block after its offset: "block 2 at offset 24 (ALIAS): the
// checksum does not match".
std::string BadChecksumText(const TBadChecksum& block, const std::string& alias = {});
// "the tape is cut short: the block at offset 6939 runs past the end of the
// file", or empty for a whole tape. The offset is that of the length word,
// where the cut block starts.
std::string CutShortText(const TAP& tape);

}  // namespace tessel
