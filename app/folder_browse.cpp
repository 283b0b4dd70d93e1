#include "app/folder_browse.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "app/loadable_files.h"

namespace tessel {

namespace {

// A run of digits: its value decides, so "2" < "10" and "02" = "2" (then the
// longer run, with its leading zeros, comes second).
int CompareDigits(const QString& a, qsizetype& i, const QString& b, qsizetype& j) {
  const qsizetype startA = i, startB = j;
  while (i < a.size() && a[i].isDigit()) ++i;
  while (j < b.size() && b[j].isDigit()) ++j;
  QStringView da = QStringView(a).mid(startA, i - startA), db = QStringView(b).mid(startB, j - startB);
  const auto strip = [](QStringView d) {
    while (d.size() > 1 && d.front() == u'0') d = d.mid(1);
    return d;
  };
  const QStringView va = strip(da), vb = strip(db);
  if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
  if (const int c = va.compare(vb); c != 0) return c;
  return da.size() == db.size() ? 0 : (da.size() < db.size() ? -1 : 1);
}

// The order of a file manager: letter case aside, numbers by their value.
// Names that differ only in letter case still get an order of their own.
bool NaturalLess(const QString& a, const QString& b) {
  const QString fa = a.toCaseFolded(), fb = b.toCaseFolded();
  qsizetype i = 0, j = 0;
  while (i < fa.size() && j < fb.size()) {
    if (fa[i].isDigit() && fb[j].isDigit()) {
      if (const int c = CompareDigits(fa, i, fb, j); c != 0) return c < 0;
      continue;
    }
    if (fa[i] != fb[j]) return fa[i] < fb[j];
    ++i;
    ++j;
  }
  if ((fa.size() - i) != (fb.size() - j)) return fa.size() - i < fb.size() - j;
  return a < b;
}

}  // namespace

QStringList BrowsableFiles(const QString& folder) {
  QStringList files = QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::NoSort);
  files.removeIf([](const QString& name) { return !IsLoadableName(name); });
  std::sort(files.begin(), files.end(), NaturalLess);
  return files;
}

QString NeighbourFile(const QString& current, int step) {
  if (step == 0 || current.isEmpty()) return {};
  const QFileInfo info(current);
  const QStringList files = BrowsableFiles(info.absolutePath());
  // Where the current name stands or would stand, so a file deleted or
  // renamed meanwhile still has neighbours.
  const auto at = std::lower_bound(files.begin(), files.end(), info.fileName(), NaturalLess);
  const bool present = at != files.end() && *at == info.fileName();
  const qsizetype index = at - files.begin();
  const qsizetype target = step > 0 ? index + (present ? step : step - 1) : index + step;
  if (target < 0 || target >= files.size()) return {};
  return QDir(info.absolutePath()).filePath(files[target]);
}

}  // namespace tessel
