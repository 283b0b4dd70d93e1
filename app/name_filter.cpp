#include "app/name_filter.h"

namespace tessel {

namespace {

QString AnyCase(const QString& extension) {
  QString pattern = "*.";
  for (const QChar c : extension)
    pattern += c.isLetter() ? QString("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
  return pattern;
}

}  // namespace

QString NameFilter(const QString& title, const QStringList& extensions) {
  QStringList patterns;
  for (const QString& extension : extensions) patterns << AnyCase(extension);
  return title + " (" + patterns.join(' ') + ")";
}

}  // namespace tessel
