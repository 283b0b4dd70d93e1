#include "app/folder_browse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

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
// `fa` and `fb` are the names case-folded.
bool NaturalLess(const QString& fa, const QString& a, const QString& fb, const QString& b) {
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

bool NaturalLess(const QString& a, const QString& b) { return NaturalLess(a.toCaseFolded(), a, b.toCaseFolded(), b); }

// A link, or an entry whose type the file system does not give: what it leads to decides.
bool IsFileEntry(DIR* dir, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

// Each name is case-folded once, not once per comparison: a folder of 20,000
// files sorts in a fraction of the time.
void SortNaturally(QStringList& files) {
  std::vector<std::pair<QString, QString>> keyed;
  keyed.reserve(std::size_t(files.size()));
  for (QString& name : files) keyed.emplace_back(name.toCaseFolded(), std::move(name));
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& x, const auto& y) { return NaturalLess(x.first, x.second, y.first, y.second); });
  files.clear();
  for (auto& [folded, name] : keyed) files.append(std::move(name));
}

QString NeighbourIn(const QStringList& files, const QString& folder, const QString& name, int step) {
  // Where the current name stands or would stand, so a file deleted or
  // renamed meanwhile still has neighbours.
  const auto at = std::lower_bound(files.begin(), files.end(), name,
                                   [](const QString& x, const QString& y) { return NaturalLess(x, y); });
  const bool present = at != files.end() && *at == name;
  const qsizetype index = at - files.begin();
  const qsizetype target = step > 0 ? index + (present ? step : step - 1) : index + step;
  if (target < 0 || target >= files.size()) return {};
  return QDir(folder).filePath(files[target]);
}

}  // namespace

QStringList BrowsableFiles(const QString& folder) {
  QStringList files;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return files;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;  // hidden, and the folder's own entries
    const QString name = QFile::decodeName(entry->d_name);
    if (IsLoadableName(name) && IsFileEntry(dir, *entry)) files.append(name);
  }
  ::closedir(dir);
  SortNaturally(files);
  return files;
}

TFolderBrowser::TFolderBrowser(QObject* parent) : QObject(parent) {
  connect(&vWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { vStale = true; });
}

void TFolderBrowser::List(const QString& folder) {
  if (folder != vFolder) {
    if (!vWatcher.directories().isEmpty()) vWatcher.removePaths(vWatcher.directories());
    vWatcher.addPath(folder);
    vFolder = folder;
  }
  vFiles = BrowsableFiles(folder);
  vStale = false;
  ++vListings;
}

QString TFolderBrowser::Neighbour(const QString& current, int step) {
  if (step == 0 || current.isEmpty()) return {};
  const QFileInfo info(current);
  const QString folder = info.absolutePath();
  if (vStale || folder != vFolder) List(folder);
  QString next = NeighbourIn(vFiles, folder, info.fileName(), step);
  // Gone before the change notice came: the folder is listed again, once.
  if (!next.isEmpty() && !QFileInfo::exists(next)) {
    List(folder);
    next = NeighbourIn(vFiles, folder, info.fileName(), step);
  }
  return next;
}

}  // namespace tessel
