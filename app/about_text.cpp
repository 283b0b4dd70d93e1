#include "app/about_text.h"

namespace tessel {

QString AboutText(const QString& version, const QString& copyright, const QString& settingsFile) {
  QString text =
      QStringLiteral("Tessel %1\nZX Spectrum screen tool\n\n").arg(version.isEmpty() ? "(unknown version)" : version);
  if (!copyright.isEmpty()) text += copyright + "\n";
  text += QStringLiteral(
      "Built on Qt 6 (GNU LGPL 3) and giflib (MIT licence); the embedded "
      "Source Code Pro fonts are under the SIL Open Font License 1.1.\n\n");
  text += QStringLiteral("Settings are kept in:\n%1")
              .arg(settingsFile.isEmpty() ? "(nowhere: this run stores none)" : settingsFile);
  return text;
}

}  // namespace tessel
