#pragma once
// Where the loading command puts its frames: one animated GIF, or one PNG a
// frame named by a pattern such as "frames/load-%04d.png" or, for a folder,
// "FOLDER/frame-00001.png" onwards.

#include <cstdint>
#include <string>

namespace tessel {

struct TFrameNames {
  bool Gif = false;
  std::string Path;  // the GIF, or the pattern with its one number field
  // The file of frame `number` (counted from 1) in a PNG sequence.
  std::string Frame(uint64_t number) const;
};

// Throws EUsageError for anything but a .gif name, an existing folder or a
// name with exactly one %d or %0Nd field (N 1-9) and no other %.
TFrameNames ParseFrameNames(const std::string& output);

}  // namespace tessel
