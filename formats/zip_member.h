#pragma once
// A stored or deflated member of a ZIP archive, read from its local header
// on: only its own bytes are read, and deflated data is inflated with zlib
// straight into the vector handed back, checked against the directory's size
// and CRC-32.

#include <cstdint>
#include <vector>

#include "formats/zip_directory.h"
#include "formats/zip_source.h"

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

}  // namespace tessel
