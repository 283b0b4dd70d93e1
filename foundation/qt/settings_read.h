#pragma once
// Reading the settings file's bytes without trusting what the name leads to:
// a device, a FIFO or a file far larger than any settings file must neither
// block the start nor fill the memory.

#include <QByteArray>
#include <QString>

namespace tessel {

// A real settings file is a few kilobytes; anything larger is no settings file.
inline constexpr qint64 SettingsFileLimit = 1024 * 1024;

struct TSettingsBytes {
  enum TKind { Missing, Read, Refused } Kind = Missing;
  QByteArray Bytes;  // when Read
  QString Why;       // when Refused: what is wrong with the file, for the debug line
};

// Opens Path without waiting (O_NONBLOCK) and reads it only when it is a
// regular file of at most SettingsFileLimit bytes.
TSettingsBytes ReadSettingsBytes(const QString& path);

// A stamp of the file's identity, size and time: equal stamps mean nobody has
// written the file in between. Empty when there is no file.
QByteArray SettingsFileStamp(const QString& path);

}  // namespace tessel
