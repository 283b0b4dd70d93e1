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

}  // namespace tessel
