#pragma once
// The kinds of file the window opens, told by their extensions: screen files,
// tapes and archives. Every place that asks which files to offer (browsing a
// folder, drops) asks here, so a new kind is added once.

#include <QString>
#include <QStringList>

namespace tessel {

// Lower case, without the dot.
const QStringList& LoadableExtensions();

// The file name's extension is one of them, in any letter case.
bool IsLoadableName(const QString& fileName);

}  // namespace tessel
