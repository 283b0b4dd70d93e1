#pragma once

#include "foundation/qt/settings_file.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace tessel {

// A stored value exists but is not a plain text (a list, a variant blob).
class ESettingsReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The per-user settings of the program: sections are QSettings groups, idents
// are keys, every value is a text. Section and ident names are matched without
// regard to letter case, so a hand-edited "config" still finds "CONFIG".
// Every write is saved at once; the file is replaced whole, never rewritten
// in place, so a failed or interrupted save leaves the previous file.
// When a write reaches the file: at once, or with the next Flush.
enum class TSave { Now, Later };

class TSettingsStore {
 public:
  // The store of this program: organisation "Tidewell", application
  // ProgramName() (foundation/program_folder.h); the file is
  // ~/.config/Tidewell/<program>.conf.
  TSettingsStore();
  // A store kept in the given INI file (tests, tools).
  explicit TSettingsStore(const QString& fileName);
  // Saves what an earlier failed save left unsaved.
  ~TSettingsStore();
  TSettingsStore(const TSettingsStore&) = delete;
  TSettingsStore& operator=(const TSettingsStore&) = delete;

  // The value when it exists, otherwise Default. Throws ESettingsReadError
  // for a value that is not a text.
  QString ReadString(const QString& section, const QString& ident, const QString& def) const;
  // A failed save is noted on the debug channel; the value stays in the
  // store and the next write or Flush saves it again. A value the file format
  // cannot hold (SettingsCanHold) is not stored, with a debug line.
  // Later keeps the value unsaved until the next Flush (or a write saved
  // Now): the way of a setting that changes on the way to a screen. Its
  // check against what the file can hold waits for that Flush too, which
  // puts back the value before when the check fails.
  void WriteString(const QString& section, const QString& ident, const QString& value, TSave save = TSave::Now);
  // Several values of one section, saved together: one file write, not one each.
  void WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values, TSave save = TSave::Now);
  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& ident) const;

  // Saves unsaved writes; false when the file could not be written.
  bool Flush();
  QString FileName() const { return Path; }
  // True when the file on disk could not be parsed, or held entries the store
  // cannot write back; a copy of it was kept as <file>.damaged. A name that
  // leads to no regular file, or to one over SettingsFileLimit bytes, is
  // moved aside to <file>.damaged instead, and the store starts empty.
  bool StartedFromDamagedFile() const { return vDamaged; }

 private:
  void Load();
  void KeepDamagedCopy(const QString& what);
  void MoveAside(const QString& why);
  void SetValues(const TSettingsMap& values);
  void Index(const QString& key);
  QString FindSection(const QString& section) const;
  QString FindKey(const QString& section, const QString& ident) const;

  void CheckDeferred();

  QString Path;
  TSettingsMap Values;
  QSet<QString> Unsaved;
  // Keys written Later, not yet checked against what the file can hold (a
  // round trip through a temporary file each), with the value each held
  // before: none for a key that was new.
  QHash<QString, std::optional<QVariant>> Unchecked;
  // Lookups without regard to case, in time independent of the number of
  // keys: sections as spelled, the first spelling (in key order) of each
  // section folded, and the spellings of each key folded, in key order.
  QSet<QString> Sections;
  QHash<QString, QString> SectionByFold;
  QHash<QString, QStringList> KeysByFold;
  // The file as this store last read or wrote it: unchanged, it need not be
  // read again before a save.
  QByteArray Stamp;
  bool vDamaged = false;
};

// The one store every part of the program shares, created on first use.
TSettingsStore& SettingsStore();

}  // namespace tessel
