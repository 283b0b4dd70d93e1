#pragma once
// A ZIP archive in memory or in a regular file: its central directory read
// at once, a member's bytes when they are asked for, up to a size limit.
// Nothing is ever extracted to disk.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/zip_directory.h"
#include "formats/zip_source.h"

namespace tessel {

class TLibzipArchive;

// No Spectrum file comes near it; a larger entry is refused unread.
inline constexpr uint64_t ArchiveEntryLimit = uint64_t(64) << 20;

struct TArchiveEntry {
  std::string Name;  // UTF-8; a path inside the archive, never used as one outside it
  uint64_t Size = 0;
  bool Folder = false;
  bool Encrypted = false;
};

class TZipArchive {
 public:
  // `bytes` must outlive the archive. Throws EInOutError when they are no
  // archive or its directory is damaged.
  explicit TZipArchive(std::span<const uint8_t> bytes);
  // Reads the archive open as `fd` (a regular file) where it lies: its
  // directory now, an entry's bytes when they are read, so that a large
  // archive is never held whole. The descriptor is duplicated; the caller's
  // stays its own. Throws EInOutError as above.
  explicit TZipArchive(int fd);
  ~TZipArchive();
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;

  const std::vector<TArchiveEntry>& Entries() const { return vEntries; }
  // Hands the listing over; Entries() is empty afterwards, while every entry
  // can still be read by its index. A reader kept for its members needs no
  // second copy of thousands of names.
  std::vector<TArchiveEntry> TakeEntries() { return std::move(vEntries); }
  // The entry's bytes. Throws EInOutError for an entry larger than `limit`
  // (whatever its directory claims), an encrypted one or damaged data.
  std::vector<uint8_t> Read(std::size_t index, uint64_t limit = ArchiveEntryLimit) const;
  // At most `count` bytes from the entry's start, inflating no more of it
  // than they need: enough to judge a member whose name says nothing.
  std::vector<uint8_t> ReadHead(std::size_t index, std::size_t count) const;

 private:
  void List();
  // The entry's place; throws for an encrypted one.
  const TZipDirectoryEntry& Readable(std::size_t index) const;
  const TLibzipArchive& Library() const;

  TZipSource vSource;
  std::vector<TZipDirectoryEntry> vPlaces;  // the directory without its names, which vEntries hold

  std::vector<TArchiveEntry> vEntries;
  mutable std::unique_ptr<TLibzipArchive> vLibrary;  // opened for the first member of another method
};

// A local file header, or the end record of an empty archive.
bool StartsWithZipSignature(std::span<const uint8_t> bytes);

}  // namespace tessel
