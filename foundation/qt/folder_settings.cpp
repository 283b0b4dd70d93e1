#include "foundation/qt/folder_settings.h"

#include "foundation/file_funcs.h"
#include "foundation/path_funcs.h"
#include "foundation/program_folder.h"
#include "foundation/qt/debug_out.h"
#include "foundation/qt/lookup.h"
#include "foundation/qt/settings_store.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <unistd.h>
#include <vector>

namespace tessel {

namespace {

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

std::string ToStd(const QString& text) { return text.toStdString(); }

QString WithDelimiter(const QString& path) {
  return path.isEmpty() ? path : FromStd(IncludeTrailingDelimiter(ToStd(path)));
}

QString WithoutDelimiter(const QString& path) { return FromStd(ExcludeTrailingDelimiter(ToStd(path))); }

// xdg-user-dirs points a user folder the user turned off at the home folder;
// that is no special folder, and taking it would swallow every path at home.
QString UserFolder(QStandardPaths::StandardLocation location) {
  const QString path = QStandardPaths::writableLocation(location);
  if (path.isEmpty() || QDir(path) == QDir::home()) return {};
  return path;
}

QString FirstSystemDataFolder() {
  const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
  for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(dir)) return dir;
  return QStringLiteral("/usr/local/share");
}

// The counterparts here of the old shell folders; kinds that mean nothing on
// this system (its own system folders, administrative tools, cookies,
// history, common program files) have none.
QString SystemFolder(int kind) {
  switch (kind) {
    case 26:
      return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    case 35:
      return FirstSystemDataFolder();
    case 46:
      return UserFolder(QStandardPaths::PublicShareLocation);
    case 32:
      return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    case 28:
      return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case 39:
      return UserFolder(QStandardPaths::PicturesLocation);
    case 5:
      return UserFolder(QStandardPaths::DocumentsLocation);
    case 38:
      return FromStd(ProgramFilesFolder());
    default:
      return {};
  }
}

std::array<std::optional<QString>, SpecialFolders.size()>& FolderCache() {
  static std::array<std::optional<QString>, SpecialFolders.size()> cache;
  return cache;
}

bool StartsWithToken(const QString& text, const char* name) {
  const QString token = QLatin1Char('%') + QLatin1String(name) + QLatin1Char('%');
  return text.size() >= token.size() && text.first(token.size()).compare(token, Qt::CaseInsensitive) == 0;
}

// Expansion of $(NAME) and %NAME% over one dictionary of names.
class TExpander {
 public:
  // Text put in by the $( ) pass, which the % pass leaves alone.
  struct TRange {
    qsizetype Start;
    qsizetype End;
  };

  TExpander();
  QString Expand(QString text, const QStringList& inProgress) const;

 private:
  bool InProgress(const QStringList& inProgress, const QString& name) const;
  QString ValueOf(const QString& name, const QStringList& inProgress) const;
  std::vector<TRange> ExpandParenthesised(QString& text, const QStringList& inProgress) const;
  void ExpandPercent(QString& text, const QStringList& inProgress, std::vector<TRange> inserted) const;

  TLookup<QString> Names;
};

TExpander::TExpander() : Names(64) {
  for (const TSpecialFolder& row : SpecialFolders) {
    QString path = SpecialFolderPath(row.Kind);
    if (!path.isEmpty() && FolderExists(ToStd(path))) path = FromStd(FullFolderPath(ToStd(path)));
    Names.Store(QLatin1String(row.Name), path);
  }
  for (char** entry = environ; entry && *entry; ++entry) {
    const QString text = QString::fromLocal8Bit(*entry);
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // A nameless entry would turn every "%%" into its value.
    if (equals > 0) Names.Store(text.first(equals), text.mid(equals + 1));
  }
  // Each value expanded against the values as they were, so the outcome does
  // not hang on the dictionary's order.
  TLookup<QString> expanded(Names.Count());
  for (const QString& name : Names.Keys()) expanded.Store(name, Expand(*Names.Find(name), {}));
  for (const QString& name : expanded.Keys()) Names.Store(name, *expanded.Find(name));
}

bool TExpander::InProgress(const QStringList& inProgress, const QString& name) const {
  const QString upper = QLocale().toUpper(name);
  for (const QString& entry : inProgress)
    if (QLocale().toUpper(entry) == upper) return true;
  return false;
}

QString TExpander::ValueOf(const QString& name, const QStringList& inProgress) const {
  return Expand(*Names.Find(name), inProgress + QStringList{name});
}

QString TExpander::Expand(QString text, const QStringList& inProgress) const {
  ExpandPercent(text, inProgress, ExpandParenthesised(text, inProgress));
  return text;
}

std::vector<TExpander::TRange> TExpander::ExpandParenthesised(QString& text, const QStringList& inProgress) const {
  std::vector<TRange> inserted;
  qsizetype pos = 0;
  for (;;) {
    const qsizetype start = text.indexOf(QStringLiteral("$("), pos);
    if (start < 0) return inserted;
    const qsizetype end = text.indexOf(QLatin1Char(')'), start + 2);
    if (end < 0) return inserted;
    const QString name = text.mid(start + 2, end - start - 2);
    if (InProgress(inProgress, name)) {
      pos = end + 1;
      continue;
    }
    if (!Names.Contains(name)) {
      pos = start + 2;
      continue;
    }
    const QString value = ValueOf(name, inProgress);
    text.remove(start, end - start + 1);
    if (value.endsWith(QLatin1Char('/')) && start < text.size() && text.at(start) == QLatin1Char('/'))
      text.remove(start, 1);
    text.insert(start, value);
    pos = start + value.size();
    inserted.push_back({start, pos});
  }
}

namespace {

// The next "%" at or after From that lies outside the inserted ranges.
qsizetype NextPercent(const QString& text, qsizetype from, const std::vector<TExpander::TRange>& inserted) {
  for (;;) {
    const qsizetype found = text.indexOf(QLatin1Char('%'), from);
    if (found < 0) return found;
    const auto inside = std::find_if(inserted.begin(), inserted.end(), [found](const TExpander::TRange& range) {
      return found >= range.Start && found < range.End;
    });
    if (inside == inserted.end()) return found;
    from = inside->End;
  }
}

}  // namespace

void TExpander::ExpandPercent(QString& text, const QStringList& inProgress, std::vector<TRange> inserted) const {
  qsizetype pos = 0;
  for (;;) {
    const qsizetype start = NextPercent(text, pos, inserted);
    if (start < 0) return;
    const qsizetype end = NextPercent(text, start + 1, inserted);
    if (end < 0) return;
    const QString name = text.mid(start + 1, end - start - 1);
    if (InProgress(inProgress, name)) {
      pos = end + 1;
      continue;
    }
    // An unknown name leaves its closing "%" free to open the next one.
    if (!Names.Contains(name)) {
      pos = start + 1;
      continue;
    }
    const QString value = ValueOf(name, inProgress);
    text.replace(start, end - start + 1, value);
    pos = start + value.size();
    // Ranges inside the reference went with it; later ones move along.
    std::erase_if(inserted, [start, end](const TRange& range) { return range.Start > start && range.Start < end; });
    const qsizetype shift = value.size() - (end - start + 1);
    for (TRange& range : inserted) {
      if (range.Start > end) {
        range.Start += shift;
        range.End += shift;
      }
    }
  }
}

}  // namespace

QString SpecialFolderPath(int kind) {
  for (size_t row = 0; row < SpecialFolders.size(); ++row) {
    if (SpecialFolders[row].Kind != kind) continue;
    std::optional<QString>& cached = FolderCache()[row];
    if (!cached) cached = WithDelimiter(SystemFolder(kind));
    return *cached;
  }
  return WithDelimiter(SystemFolder(kind));
}

void ClearSpecialFolderCache() { FolderCache().fill(std::nullopt); }

// Leading characters alone would also take a sibling such as "Documents2" for
// a subfolder of "Documents", and letter case tells folders apart here, so a
// special folder matches only as a whole path component, case and all.
QString CollapseFolder(const QString& folder) {
  const QString full = FromStd(FullFolderPath(ToStd(folder)));
  for (const TSpecialFolder& row : SpecialFolders) {
    const QString path = WithoutDelimiter(SpecialFolderPath(row.Kind));
    if (path.isEmpty() || path == QStringLiteral("/")) continue;
    if (full.startsWith(path) && full.size() > path.size() && full.at(path.size()) == QLatin1Char('/'))
      return QLatin1Char('%') + QLatin1String(row.Name) + QLatin1Char('%') + full.mid(path.size());
  }
  return full;
}

QString ExpandFolder(const QString& text) {
  QString result = text;
  for (const TSpecialFolder& row : SpecialFolders) {
    if (!StartsWithToken(result, row.Name)) continue;
    const QString rest = result.mid(qstrlen(row.Name) + 2);
    QString path = WithoutDelimiter(SpecialFolderPath(row.Kind));
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/'))) path = WithDelimiter(path);
    result = path + rest;
    break;
  }
  result = ExpandVariables(result);
  if (FolderExists(ToStd(result))) result = FromStd(FullFolderPath(ToStd(result)));
  return result;
}

QString ExpandVariables(const QString& text) { return TExpander().Expand(text, {}); }

namespace {

bool Blank(const QString& text) { return IsBlank(ToStd(text)); }

// The root plays the part of a drive: it always exists, so a walk that climbs
// to it has found no folder of the stored path's own drive (an unmounted
// medium, a removed top folder). A text without a delimiter has no parent.
std::optional<std::string> ExistingAncestor(std::string folder) {
  for (;;) {
    if (FolderExists(folder)) return folder;
    const std::string parent = ParentFolder(folder);
    if (IsDriveRoot(folder) || parent == folder || IsDriveRoot(parent)) return std::nullopt;
    folder = parent;
  }
}

// Default made into an existing folder: walked up, or else the program folder
// walked up.
std::string ResolveDefault(const QString& def) {
  if (Blank(def)) return ToStd(def);
  if (auto folder = ExistingAncestor(ToStd(ExpandFolder(def)))) return *folder;
  return ExistingAncestor(ProgramFolder()).value_or("/");
}

}  // namespace

QString ReadFolder(const TSettingsStore& store, const QString& section, const QString& ident, const QString& def) {
  const std::string fallback = ResolveDefault(def);
  QString stored;
  try {
    stored = store.ReadString(section, ident, FromStd(fallback));
  } catch (const ESettingsReadError& e) {
    // A value edited by hand into a list or a blob would otherwise fail every
    // dialog that starts here, and only a chosen folder can rewrite it.
    DebugOut(
        QStringLiteral("Folder setting \"%1\" in \"%2\" ignored: %3").arg(ident, section, QString::fromUtf8(e.what())));
    return FromStd(fallback);
  }
  if (Blank(stored)) return FromStd(fallback);
  return FromStd(ExistingAncestor(ToStd(ExpandFolder(stored))).value_or(fallback));
}

void WriteFolder(TSettingsStore& store, const QString& section, const QString& ident, const QString& folder,
                 TSave save) {
  store.WriteString(section, ident, CollapseFolder(folder), save);
}

}  // namespace tessel
