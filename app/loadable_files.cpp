#include "app/loadable_files.h"

namespace tessel {

const QStringList& LoadableExtensions() {
  static const QStringList extensions = {"scr", "tap"};
  return extensions;
}

bool IsLoadableName(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf('.');
  if (dot < 0) return false;
  const QString extension = fileName.mid(dot + 1);
  for (const QString& e : LoadableExtensions())
    if (extension.compare(e, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace tessel
