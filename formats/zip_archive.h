#pragma once
// A ZIP archive read from memory with libzip, which is loaded on first use.
// Entries are read into memory up to a size limit; nothing is ever extracted
// to disk.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct zip;

namespace tessel {

// No Spectrum file comes near it; a larger entry is refused unread.
inline constexpr uint64_t ArchiveEntryLimit = uint64_t(64) << 20;

struct TArchiveEntry {
  std::string Name;  // as stored, UTF-8; a path inside the archive, never used as one outside it
  uint64_t Size = 0;
  bool Folder = false;
  bool Encrypted = false;
};

class TZipArchive {
 public:
  // `bytes` must outlive the archive. Throws EInOutError when libzip cannot
  // be loaded or cannot read it as an archive.
  explicit TZipArchive(std::span<const uint8_t> bytes);
  ~TZipArchive();
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;

  const std::vector<TArchiveEntry>& Entries() const { return vEntries; }
  // The entry's bytes. Throws EInOutError for an entry larger than `limit`
  // (whatever its directory claims), an encrypted one or damaged data.
  std::vector<uint8_t> Read(std::size_t index, uint64_t limit = ArchiveEntryLimit) const;

 private:
  struct TClose {
    void operator()(zip* archive) const;
  };
  std::unique_ptr<zip, TClose> vArchive;
  std::vector<TArchiveEntry> vEntries;
};

// A local file header, or the end record of an empty archive.
bool StartsWithZipSignature(std::span<const uint8_t> bytes);

}  // namespace tessel
