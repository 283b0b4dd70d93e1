#pragma once

#include <QString>
#include <QStringList>

namespace tessel {

// The file the program opens at start: the first argument after the program
// that names an existing file, else the first that names a screen or tape file
// (so its absence is reported), else none. Switches such as "/ELEVATED" are
// neither and pass by.
QString StartFile(const QStringList& arguments);
// Every existing file named, in order, for browsing; StartFile's choice alone
// when none exists.
QStringList StartFiles(const QStringList& arguments);

}  // namespace tessel
