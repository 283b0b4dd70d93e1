#pragma once
// The failure of testing or unpacking a ZIP archive.

#include <stdexcept>
#include <string>
#include <utility>

namespace tessel {

// The message names the entry at fault ("Archive entry "../x": ...") or, for
// a fault of the whole archive, the archive. EntryName is empty then.
class EZipError : public std::runtime_error {
 public:
  EZipError(const std::string& message, std::string entryName = {})
      : std::runtime_error(message), EntryName(std::move(entryName)) {}
  const char* ClassName() const { return "EZipError"; }
  std::string EntryName;
};

}  // namespace tessel
