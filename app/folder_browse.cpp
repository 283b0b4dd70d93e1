#include "app/folder_browse.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "app/loadable_files.h"

namespace tessel {

namespace {

// Sort keys are made once per name; comparing through the collator for every
// pair costs ten times as much in a folder of a thousand screens.
struct TKeyed {
  QCollatorSortKey Key;
  QString Name;
};

QCollator NaturalOrder() {
  QCollator collator;
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

bool Before(const TKeyed& a, const TKeyed& b) {
  const int order = a.Key.compare(b.Key);
  // Names equal but for letter case still need an order of their own.
  return order != 0 ? order < 0 : a.Name < b.Name;
}

std::vector<TKeyed> SortedFiles(const QString& folder, const QCollator& collator) {
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::NoSort);
  std::vector<TKeyed> keyed;
  keyed.reserve(std::size_t(names.size()));
  for (const QString& name : names)
    if (IsLoadableName(name)) keyed.push_back({collator.sortKey(name), name});
  std::sort(keyed.begin(), keyed.end(), Before);
  return keyed;
}

}  // namespace

QStringList BrowsableFiles(const QString& folder) {
  QStringList sorted;
  for (const TKeyed& k : SortedFiles(folder, NaturalOrder())) sorted << k.Name;
  return sorted;
}

QString NeighbourFile(const QString& current, int step) {
  if (step == 0 || current.isEmpty()) return {};
  const QFileInfo info(current);
  const QCollator collator = NaturalOrder();
  const std::vector<TKeyed> files = SortedFiles(info.absolutePath(), collator);
  const TKeyed here{collator.sortKey(info.fileName()), info.fileName()};
  // Where the current name stands or would stand, so a file deleted or
  // renamed meanwhile still has neighbours.
  const auto at = std::lower_bound(files.begin(), files.end(), here, Before);
  const bool present = at != files.end() && at->Name == here.Name;
  const auto index = at - files.begin();
  const auto target = step > 0 ? index + (present ? step : step - 1) : index + step;
  if (target < 0 || target >= std::ssize(files)) return {};
  return QDir(info.absolutePath()).filePath(files[std::size_t(target)].Name);
}

}  // namespace tessel
