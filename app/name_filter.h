#pragma once
// File dialog filters that take an extension in any letter case.

#include <QString>
#include <QStringList>

namespace tessel {

// "Title (*.[sS][cC][rR] ...)": Qt's name filters match by letter case on
// Linux, and files from other systems come as .SCR as often as .scr. A dialog
// that shows them should hide the filter details.
QString NameFilter(const QString& title, const QStringList& extensions);

// "Title (*.scr *.tap)" in the form above; patterns other than "*.ext" stay.
QString AnyCaseFilter(const QString& filter);

}  // namespace tessel
