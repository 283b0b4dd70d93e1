#pragma once
// Output files appear whole or not at all, and never in place of an input.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/file_handle.h"
#include "foundation/replace_file.h"

namespace tessel {

// Throws ECommandError when `output` is the file `input` (same device and inode,
// whatever the spelling or link that leads there).
void RefuseOverwritingInput(const std::string& input, const std::string& output);

// Writes a temporary file beside `path`, syncs it and renames it over `path`
// (a new file is not synced: there is nothing a crash could cost but itself).
// On any failure the temporary file is removed, `path` keeps what it held, and
// ECommandError names the file and the reason. A device or pipe is written
// into, and a name of one of this process's open descriptors (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N) is written through that descriptor. An existing
// file the user may not write, or may not replace (sticky folder), is refused.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The same for an output made piece by piece: the route is chosen (and a
// protected file refused) when it opens, the bytes go out through a small
// buffer as they come, so a big output is never held whole, and a file takes
// their place only in Finish. Dropped unfinished, it leaves the file as it was.
class TOutputFile {
 public:
  explicit TOutputFile(const std::string& path);
  // "-o -": this process's standard output.
  static TOutputFile StandardOutput();

  // Both throw ECommandError naming the output.
  void Write(std::span<const uint8_t> bytes);
  void Finish();

 private:
  TOutputFile() = default;
  void Send(std::span<const uint8_t> bytes);
  void OpenReplacement(const std::string& target, mode_t permissions);
  [[noreturn]] void WriteFailed(int error) const;

  std::string vPath;  // as the user gave it, for messages
  bool vStandard = false;
  int vFd = -1;         // where the bytes go when no replacement is made
  TFileHandle vDevice;  // a device or pipe opened here
  std::optional<TFileReplacement> vReplacement;
  std::string vTarget;  // the file a replacement takes the place of
  std::vector<uint8_t> vBuffer;
};

}  // namespace tessel
