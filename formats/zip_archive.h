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
struct zip_file;
typedef struct zip_file zip_file_t;
struct zip_source;
typedef struct zip_source zip_source_t;
struct zip_error;
typedef struct zip_error zip_error_t;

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
  // Reads the archive open as `fd` (a regular file) where it lies: its
  // directory now, an entry's bytes when they are read, so that a large
  // archive is never held whole. The descriptor is duplicated; the caller's
  // stays its own. Throws EInOutError as above.
  explicit TZipArchive(int fd);
  ~TZipArchive();
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;

  const std::vector<TArchiveEntry>& Entries() const { return vEntries; }
  // The entry's bytes. Throws EInOutError for an entry larger than `limit`
  // (whatever its directory claims), an encrypted one or damaged data.
  std::vector<uint8_t> Read(std::size_t index, uint64_t limit = ArchiveEntryLimit) const;
  // At most `count` bytes from the entry's start, inflating no more of it
  // than they need: enough to judge a member whose name says nothing.
  std::vector<uint8_t> ReadHead(std::size_t index, std::size_t count) const;

 private:
  struct TClose {
    void operator()(zip* archive) const;
  };
  struct TCloseEntry {
    void operator()(zip_file_t* file) const;
  };
  using TEntryReader = std::unique_ptr<zip_file_t, TCloseEntry>;
  TEntryReader Open(std::size_t index) const;
  static std::size_t ReadInto(zip_file_t* file, std::vector<uint8_t>& bytes, std::size_t filled);

  void Open(zip_source_t* source, zip_error_t& error);

  std::unique_ptr<zip, TClose> vArchive;
  std::vector<TArchiveEntry> vEntries;
};

// A local file header, or the end record of an empty archive.
bool StartsWithZipSignature(std::span<const uint8_t> bytes);

}  // namespace tessel
