#pragma once
// Emptying the staging folder and deleting files with a log line each.

#include <string>

namespace tessel {

// Deletes the file and logs "DEL "name"", whether or not that worked; true
// when the file is gone.
bool DeleteLogged(const std::string& fileName);

// Deletes every file below Folder except the update log, removes every
// sub-folder, and Folder itself when RemoveSelf. The first failure ends the
// walk with false. A link is deleted as a link, never followed, so the walk
// never leaves the tree; a Folder that is itself a link is refused.
bool KillTree(const std::string& folder, bool removeSelf);

// The file begins with the ZIP local-header signature "PK\3\4".
bool IsZipFile(const std::string& fileName);

}  // namespace tessel
