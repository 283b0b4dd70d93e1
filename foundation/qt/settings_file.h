#pragma once
// The settings file on disk: parsed and written in QSettings' INI format, but
// read from bytes and saved by this code, because QSettings commits a
// truncated file when a write fails part way (a full disk, a file size limit)
// and still reports success. Keys are "Section/Ident".

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tessel {

using TSettingsMap = QMap<QString, QVariant>;

// The settings in Bytes, or nothing when QSettings finds them malformed or
// they cannot be what a settings file holds (NUL bytes, broken UTF-8). Entries
// that FormatSettings could not give back as read — keys QSettings cannot
// address ("CONFIG/" from a line "=oops", "/Folders/A"), values that change
// type on the way — are left out and their keys listed in Dropped.
std::optional<TSettingsMap> ParseSettings(const QByteArray& bytes, QStringList* dropped = nullptr);

// The file text QSettings writes for Settings, checked by parsing it back;
// nothing when that fails.
std::optional<QByteArray> FormatSettings(const TSettingsMap& settings);

// False when the file format cannot hold Value under Key: written, it would
// read back otherwise (a text starting with U+FEFF loses it).
bool SettingsCanHold(const QString& key, const QVariant& value);

// Writes a temporary file beside Path, flushes it to the disk and renames it
// over Path, so Path holds either the old or the new bytes. A missing folder
// is created. False (with Error set) when any step fails; the temporary file
// is removed then.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace tessel
