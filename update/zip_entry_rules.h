#pragma once
// What an archive entry may be when it is unpacked: the rules on its name and
// on the kind of file its attributes make it. Each refusal raises EZipError
// naming the entry.

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {

enum class TZipEntryKind { File, Folder };

struct TZipEntryMode {
  TZipEntryKind Kind = TZipEntryKind::File;
  bool Executable = false;
};

// The path components of Name below the target folder, "." and empty ones
// dropped. Refuses an absolute name, a ".." component and a name with
// nothing left.
std::vector<std::string> ZipEntryPath(const std::string& name);

// The kind of an entry from the system that made it and its external
// attributes: a Unix archiver keeps the file's st_mode in the high 16 bits.
// Refuses symbolic links, devices, FIFOs, sockets and any other special kind. A name ending in "/"
// is a folder whatever the attributes say.
TZipEntryMode ZipEntryMode(const std::string& name, uint8_t system, uint32_t attributes);

// "Archive entry "Name": " + Reason, raised as EZipError.
[[noreturn]] void RefuseEntry(const std::string& name, const std::string& reason);

}  // namespace tessel
