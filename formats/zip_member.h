#pragma once
// A stored or deflated member of a ZIP archive, read from its local header
// on: only its own bytes are read, and deflated data is inflated with zlib
// straight into the vector handed back, checked against the directory's size
// and CRC-32.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/zip_directory.h"
#include "formats/zip_source.h"
#include "tape/tape_errors.h"

namespace tessel {

// The member's bytes. Throws EInOutError: "it is larger than LIMIT" as soon
// as more than `limit` bytes come out (whatever the directory claims),
// "it cannot be read: REASON" for damaged data, a wrong CRC ("CRC error"),
// a size other than the directory's, or headers outside the file.
std::vector<uint8_t> ReadZipMember(const TZipSource& source, const TZipDirectoryEntry& entry, uint64_t limit);
// At most `count` bytes from the member's start, inflating no more than
// they need (nothing is checked against the directory).
std::vector<uint8_t> ReadZipMemberHead(const TZipSource& source, const TZipDirectoryEntry& entry, std::size_t count);

// "it is larger than 64 MB" / "... than 4999 bytes".
std::string ZipTooLarge(uint64_t limit);

// A member's bytes through `fill(bytes, filled)`, which fills `bytes` from
// `filled` on and answers {bytes filled, whether the member ended}. Sized
// once from the directory's `size`, one byte more so that a lying size shows
// at once; the limit holds for what actually comes out. Throws
// EInOutError(ZipTooLarge(limit)) as soon as more than `limit` bytes come.
template <class TFill>
std::vector<uint8_t> ReadWithinLimit(uint64_t size, uint64_t limit, TFill&& fill) {
  std::vector<uint8_t> bytes(std::size_t(size) + 1);
  std::size_t filled = 0;
  for (;;) {
    const auto [now, ended] = fill(bytes, filled);
    filled = now;
    if (ended) break;
    if (filled > limit) throw EInOutError(ZipTooLarge(limit));
    bytes.resize(std::size_t(std::min<uint64_t>(limit + 1, 2 * uint64_t(bytes.size()))));
  }
  if (filled > limit) throw EInOutError(ZipTooLarge(limit));
  bytes.resize(filled);
  return bytes;
}

}  // namespace tessel
