#include "app/name_filter.h"

namespace tessel {

namespace {

QString AnyCase(QStringView extension) {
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

QString AnyCaseFilter(const QString& filter) {
  const qsizetype open = filter.lastIndexOf(" (");
  if (open < 0 || !filter.endsWith(')')) return filter;
  QStringList patterns;
  for (const QString& pattern : filter.sliced(open + 2).chopped(1).split(' ', Qt::SkipEmptyParts))
    patterns << (pattern.startsWith("*.") ? AnyCase(QStringView(pattern).sliced(2)) : pattern);
  return filter.first(open) + " (" + patterns.join(' ') + ")";
}

}  // namespace tessel
