#pragma once
// The desktop trash (freedesktop.org trash layout): a file moves into
// files/ of a trash folder and a .trashinfo beside it in info/ records where it
// came from, so a file manager can put it back.

#include <string>

namespace tessel {

// The home trash: $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash.
std::string HomeTrashFolder();

// Moves Name (a file or a link, not followed) into the home trash when it lives
// on the same file system, else into $topdir/.Trash/$uid or $topdir/.Trash-$uid
// of its own file system. False when no trash can take it; the file is never
// copied and deleted, and stays where it was on failure.
bool MoveToTrash(const std::string& name);

}  // namespace tessel
