#pragma once

#include <string>
#include <vector>

namespace tessel {

struct TFolderEntry {
  std::string Name;
  bool Folder = false;  // a real folder; a link to one counts as a file
};

// The entries of Folder, hidden ones included, "." and ".." left out, in the
// order the file system lists them. False when Folder is a link, no folder,
// or cannot be read whole.
bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries);

}  // namespace tessel
