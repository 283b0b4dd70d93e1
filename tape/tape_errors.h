#pragma once
// The errors of the tape readers.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessel {

// The input/output error kind; file errors of the reader are of this kind too.
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ETapeLoadingError : public EInOutError {
 public:
  ETapeLoadingError() : EInOutError("Cannot load block") {}
  // "Cannot load block 3 at offset 6962: checksum does not match": the block's
  // 1-based number on the tape and the offset that info lists for it, that of
  // its first data byte (its length word stands 3 bytes before, its flag 1),
  // so one number finds the block in info's list and in any hex editor.
  ETapeLoadingError(int32_t block, int64_t offset, const std::string& reason);

  int32_t Block = 0;    // 0 when not known
  int64_t Offset = -1;  // -1 when not known
};

}  // namespace tessel
