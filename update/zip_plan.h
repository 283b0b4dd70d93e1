#pragma once
// Opening a ZIP archive for unpacking and checking every entry before a byte
// is written: how many there are, their names, their kinds and their sizes.

#include <zip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "update/zip_entry_rules.h"

namespace tessel {

struct TZipLimits {
  uint64_t MaxEntries = 10000;
  // The sum of the entries' sizes unpacked, as declared and as read.
  uint64_t MaxTotalSize = uint64_t(1) << 30;
};

struct TZipArchiveDeleter {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using TZipArchive = std::unique_ptr<zip_t, TZipArchiveDeleter>;

struct TZipPlanEntry {
  uint64_t Index = 0;
  std::string Name;
  std::vector<std::string> Path;
  TZipEntryMode Mode;
  uint64_t Size = 0;  // as declared
};

// Opens FileName read-only with libzip's consistency checks (the central
// directory against the local headers). Raises EZipError naming the file.
TZipArchive OpenZipArchive(const std::string& fileName);

// Every entry with its checked path and kind, in archive order. Raises
// EZipError for too many entries, a refused name or kind, two entries that
// land on one path (or a file where another entry needs a folder), or
// declared sizes whose sum passes the limit.
std::vector<TZipPlanEntry> PlanZipEntries(zip_t* archive, const std::string& fileName, const TZipLimits& limits);

// Reads Entry to its end into Sink; libzip checks the CRC at the end. Adds the
// bytes to TotalRead and raises EZipError when the entry holds more than it
// declared or TotalRead passes the limit, so a lying header cannot fill the disk.
void ReadZipEntry(zip_t* archive, const TZipPlanEntry& entry, const TZipLimits& limits, uint64_t& totalRead,
                  const std::function<void(std::span<const uint8_t>)>& sink);

}  // namespace tessel
