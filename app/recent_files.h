#pragma once
// The files the user opened last, newest first, at most ten.

#include <QStringList>

#include "foundation/qt/settings_store.h"

namespace tessel {

class TRecentFiles {
 public:
  static constexpr int MaxCount = 10;

  explicit TRecentFiles(QStringList files = {});

  // Puts the file first; an earlier entry for it goes, the eleventh falls off.
  void Add(const QString& file);
  void Remove(const QString& file);
  const QStringList& Files() const { return vFiles; }

 private:
  QStringList vFiles;
};

// Section "RecentFiles", idents "File1" to "File10"; an unused ident holds an
// empty text. A value the store cannot read as text is skipped.
QStringList ReadRecentFiles(const TSettingsStore& store);
void WriteRecentFiles(TSettingsStore& store, const QStringList& files, TSave save = TSave::Now);

}  // namespace tessel
