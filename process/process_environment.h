#pragma once
// A process environment as execve takes it: "NAME=VALUE" entries.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

class TEnvironment {
 public:
  // A copy of this process's environment as it is now.
  static TEnvironment Current();

  std::optional<std::string> Value(std::string_view name) const;
  // Replaces every entry of Name (there may be several in a hand-made
  // environment; execve passes them all on, and getenv takes the first).
  void Set(std::string_view name, std::string_view value);
  void Remove(std::string_view name);
  const std::vector<std::string>& Entries() const { return vEntries; }

 private:
  std::vector<std::string> vEntries;
};

}  // namespace tessel
