#include "update/zip_entry_rules.h"

#include <sys/stat.h>

#include <algorithm>

#include <zip.h>

#include "update/zip_errors.h"

namespace tessel {

void RefuseEntry(const std::string& name, const std::string& reason) {
  throw EZipError("Archive entry \"" + name + "\": " + reason, name);
}

std::vector<std::string> ZipEntryPath(const std::string& name) {
  if (name.starts_with('/')) RefuseEntry(name, "an absolute name is refused");
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string component = name.substr(start, end - start);
    if (component == "..") RefuseEntry(name, "a name with \"..\" is refused");
    if (!component.empty() && component != ".") components.push_back(component);
    start = end + 1;
  }
  if (components.empty()) RefuseEntry(name, "the name is empty");
  return components;
}

TZipEntryMode ZipEntryMode(const std::string& name, uint8_t system, uint32_t attributes) {
  TZipEntryMode mode;
  if (system == ZIP_OPSYS_UNIX) {
    const mode_t unixMode = attributes >> 16;
    const mode_t type = unixMode & S_IFMT;
    if (type == S_IFLNK) RefuseEntry(name, "a symbolic link is refused");
    if (type != 0 && type != S_IFREG && type != S_IFDIR)
      RefuseEntry(name, "a device, FIFO, socket or other special file is refused");
    if (type == S_IFDIR) mode.Kind = TZipEntryKind::Folder;
    mode.Executable = (unixMode & 0111) != 0;
  }
  if (name.ends_with('/')) mode.Kind = TZipEntryKind::Folder;
  return mode;
}

}  // namespace tessel
