#pragma once
// The next or previous loadable file in a file's folder, in the order a file
// manager shows them.

#include <QString>
#include <QStringList>

namespace tessel {

// Loadable file names of the folder (no folders, no hidden files), sorted
// naturally: letter case aside and runs of digits by their value, so
// "pic2.scr" comes before "pic10.scr".
QStringList BrowsableFiles(const QString& folder);

// The file `step` places after `current` (negative: before) among the
// browsable files of its folder; `current` itself need not be browsable or
// still exist. Empty when there is none that far.
QString NeighbourFile(const QString& current, int step);

}  // namespace tessel
