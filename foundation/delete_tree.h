#pragma once
// Removing files and folder trees.

#include <string>

namespace tessel {

// True at once for a blank Name or when no such file exists (a folder is no
// file). Otherwise deletes the file — a link is deleted as a link — or moves it
// to the desktop trash when ToRecycleBin, and tells whether that worked. No
// retries, never raises.
bool RemoveFile(const std::string& name, bool toRecycleBin = false);

// Deletes everything in Folder and, when RemoveFolder, Folder itself. Links are
// removed as links and never followed, so nothing outside the tree is touched;
// a Folder that is itself a link has only the link removed. A failure raises
// EOSError unless IgnoreErrors, which carries on with the rest.
void DeleteTree(const std::string& folder, bool removeFolder = true, bool ignoreErrors = false);

}  // namespace tessel
