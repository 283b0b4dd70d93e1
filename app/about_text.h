#pragma once

#include <QString>

namespace tessel {

// What "About Tessel" says: the version, the copyright and licences, and the
// file the settings live in.
QString AboutText(const QString& version, const QString& copyright, const QString& settingsFile);

}  // namespace tessel
