#include "app/start_file.h"

#include <QFileInfo>

#include "formats/file_kind.h"
#include "foundation/path_funcs.h"

namespace tessel {

QString StartFile(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i)
    if (QFileInfo(arguments[i]).isFile()) return QFileInfo(arguments[i]).absoluteFilePath();
  for (qsizetype i = 1; i < arguments.size(); ++i)
    if (MatchesAnyExtension(ExtractName(arguments[i].toStdString()), ScreenFileExtensions()) ||
        MatchesAnyExtension(ExtractName(arguments[i].toStdString()), ImageFileExtensions()))
      return QFileInfo(arguments[i]).absoluteFilePath();
  return {};
}

QStringList StartFiles(const QStringList& arguments) {
  QStringList files;
  for (qsizetype i = 1; i < arguments.size(); ++i)
    if (QFileInfo(arguments[i]).isFile()) files << QFileInfo(arguments[i]).absoluteFilePath();
  if (files.isEmpty())
    if (const QString first = StartFile(arguments); !first.isEmpty()) files << first;
  return files;
}

}  // namespace tessel
