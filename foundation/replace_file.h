#pragma once
// Replacing a file's contents so that it holds either the old or the new bytes.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tessel {

// The step of ReplaceFileContents that failed, and the errno it left.
struct TReplaceFailure {
  enum EStep { Create, Write, Sync, Close, Rename } Step;
  int Error;
};

// Writes Bytes to a temporary file beside Path (".name.XXXXXX" in Path's
// folder, so the rename stays on one file system), gives it Permissions where
// the file system allows, flushes it to the disk and renames it over Path.
// Nothing on success; on failure the temporary file is removed and Path keeps
// what it held.
std::optional<TReplaceFailure> ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes,
                                                   mode_t permissions);

// What a new file gets: 0666 less the umask.
mode_t NewFilePermissions();

}  // namespace tessel
