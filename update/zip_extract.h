#pragma once
// Testing and unpacking a release archive with libzip, safely: nothing lands
// outside the target folder, no link is made or followed, and a failure
// leaves the folder as it was.

#include <string>

#include "update/zip_errors.h"
#include "update/zip_plan.h"

namespace tessel {

// Checks the archive as ExtractZipFile would and reads every entry to its
// end, so libzip checks each CRC, without writing anything. Raises EZipError.
void TestZipFile(const std::string& fileName, const TZipLimits& limits = {});

// Unpacks FileName into Folder, an existing folder, creating sub-folders as the
// entry names require. Before a byte is written every entry is checked:
// absolute names, ".." components, symbolic links, devices, FIFOs and
// sockets, more than MaxEntries entries and declared sizes over MaxTotalSize
// in all are refused; while writing, the bytes actually unpacked are counted
// against the same limit. Files are made new (O_EXCL, O_NOFOLLOW), only in
// Folder or in folders this extraction made, never through a link; an entry
// whose name exists already is refused. A Unix entry with an executable bit
// becomes 0755, any other file 0644, folders 0755 (less the umask); set-id
// and sticky bits are never made.
//
// On a failure (EZipError naming the entry) everything this extraction made
// is removed again, so Folder holds what it held before; should a removal
// fail, the message ends by naming what was left.
void ExtractZipFile(const std::string& fileName, const std::string& folder, const TZipLimits& limits = {});

}  // namespace tessel
