#include "process/process_environment.h"

#include <unistd.h>

namespace tessel {

namespace {

bool IsEntryOf(const std::string& entry, std::string_view name) {
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

}  // namespace

TEnvironment TEnvironment::Current() {
  TEnvironment result;
  for (char** entry = environ; entry && *entry; ++entry) result.vEntries.emplace_back(*entry);
  return result;
}

std::optional<std::string> TEnvironment::Value(std::string_view name) const {
  for (const std::string& entry : vEntries)
    if (IsEntryOf(entry, name)) return entry.substr(name.size() + 1);
  return std::nullopt;
}

void TEnvironment::Set(std::string_view name, std::string_view value) {
  Remove(name);
  vEntries.push_back(std::string(name) + '=' + std::string(value));
}

void TEnvironment::Remove(std::string_view name) {
  std::erase_if(vEntries, [name](const std::string& entry) { return IsEntryOf(entry, name); });
}

}  // namespace tessel
