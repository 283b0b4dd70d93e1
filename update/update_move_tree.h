#pragma once
// Settling a staged release over the installed program.

#include <string>

namespace tessel {

// Moves the files of FromFolder's tree to ToFolder (both with a trailing "/").
// Files other than the program's go to the flattened target: ToFolder without
// a last "Debug" or "Release" folder and then without a "Win32" or "Win64"
// one, as a build's output folders sit below the program's home. The program
// file itself goes into ToFolder. Sub-folders must exist at the target
// already. The first failure ends the walk with false; what was settled
// before it stays settled.
bool MoveTree(const std::string& fromFolder, const std::string& toFolder);

// Settles one file: nothing to do when FromFile is ToFile or the update log;
// the running program's own file is copied, not moved; a file that equals its
// counterpart by size and time is deleted from the staging tree; any other is
// moved over ToFile. A replaced ToFile changes in one step: the new contents
// are written and synced beside it and renamed over it, so that a process
// killed at any moment leaves the old or the new file, whole.
bool MoveOrReplace(const std::string& fromFile, const std::string& toFile);

// A new file can be made in Folder (one is made and removed again).
bool IsFolderWritable(const std::string& folder);

}  // namespace tessel
