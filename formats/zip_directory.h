#pragma once
// A ZIP archive's central directory, read in one piece from the end of the
// file: the end record (and its ZIP64 form), then every entry's name, sizes,
// method and the place of its local header. Nothing of a member is read.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/zip_source.h"

namespace tessel {

struct TZipDirectoryEntry {
  std::string Name;  // UTF-8: as stored when flagged or valid as such, else from code page 437
  uint64_t Size = 0;
  uint64_t PackedSize = 0;
  uint64_t LocalHeader = 0;
  uint32_t Crc = 0;
  uint16_t Method = 0;
  uint16_t Flags = 0;
};

inline constexpr uint16_t ZipStored = 0;
inline constexpr uint16_t ZipDeflated = 8;
// General purpose flags: bit 0 traditional or AES encryption, bit 6 strong
// encryption, bit 11 a name in UTF-8.
inline constexpr uint16_t ZipFlagEncrypted = 0x0001;
inline constexpr uint16_t ZipFlagStrongEncryption = 0x0040;
inline constexpr uint16_t ZipFlagUtf8 = 0x0800;

// The entries in directory order. Throws EInOutError: "the archive cannot be
// read: not a zip archive" without an end record, "...: zip archive
// inconsistent" for a directory that contradicts its end record, and
// ZipPastTheEnd for one that lies outside the file.
std::vector<TZipDirectoryEntry> ReadZipDirectory(const TZipSource& source);

// The 16-bit and 32-bit little-endian values of ZIP headers.
inline uint16_t ZipWord(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t ZipLong(const uint8_t* p) { return uint32_t(ZipWord(p)) | uint32_t(ZipWord(p + 2)) << 16; }
inline uint64_t ZipQuad(const uint8_t* p) { return uint64_t(ZipLong(p)) | uint64_t(ZipLong(p + 4)) << 32; }

}  // namespace tessel
