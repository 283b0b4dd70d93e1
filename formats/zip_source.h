#pragma once
// The bytes of a ZIP archive wherever they lie: in memory, or in a regular
// file read with pread at the offsets its headers give, so a large archive
// is never held whole and one member costs only its own bytes.

#include <cstdint>
#include <span>

#include "foundation/file_handle.h"

namespace tessel {

// What every header that points outside the archive is called: the file is
// damaged or cut short, whatever field says so.
inline constexpr const char* ZipPastTheEnd =
    "its headers point past the end of the file or claim more data than it holds (it is damaged or cut short)";

class TZipSource {
 public:
  // `bytes` must outlive the source.
  explicit TZipSource(std::span<const uint8_t> bytes) : vBytes(bytes), vSize(bytes.size()) {}
  // The regular file open as `fd`, duplicated: the caller's descriptor stays
  // its own. Throws EInOutError with the system's reason.
  explicit TZipSource(int fd);

  uint64_t Size() const { return vSize; }
  // Fills `out` from `offset` on. Throws EInOutError(ZipPastTheEnd) when the
  // archive holds fewer bytes there, with the system's reason when a read fails.
  void ReadAt(uint64_t offset, std::span<uint8_t> out) const;
  // Whether `count` bytes from `offset` lie within the archive.
  bool Holds(uint64_t offset, uint64_t count) const { return offset <= vSize && count <= vSize - offset; }
  // The memory the archive lies in, or an empty span for a file.
  std::span<const uint8_t> Memory() const { return vBytes; }
  // The file's descriptor, or -1 for an archive in memory.
  int Fd() const { return vFile.Fd(); }

 private:
  std::span<const uint8_t> vBytes;
  TFileHandle vFile;
  uint64_t vSize = 0;
};

}  // namespace tessel
