#include "app/fonts.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

#include "foundation/qt/debug_out.h"

namespace tessel {

namespace {

struct TEmbeddedFont {
  const char* Family;
  const char* Resource;
};

// The order of registration. The Source Code Pro files are embedded only when
// the build found them (scripts/fetch-fonts.sh); a build without them still runs.
constexpr TEmbeddedFont EmbeddedFonts[] = {
    {"ZXSpectrumNext", ":/tessel/fonts/ZXSpectrumNext.ttf"},
    {"Source Code Pro", ":/tessel/fonts/SourceCodePro-Regular.ttf"},
    {"Source Code Pro Black", ":/tessel/fonts/SourceCodePro-Black.ttf"},
    {"Source Code Pro Medium", ":/tessel/fonts/SourceCodePro-Medium.ttf"},
};

}  // namespace

bool InstallFont(const QString& name, std::span<const uint8_t> data) {
  if (QFontDatabase::families().contains(name, Qt::CaseInsensitive)) return false;
  const int id = QFontDatabase::addApplicationFontFromData(
      QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
  if (id < 0) return false;
  DebugOut(QStringLiteral("Font \"%1\" installed...").arg(name));
  // A face whose file names a wider family (Black and Medium are weights of
  // "Source Code Pro") is still found under the name it was registered as.
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (!families.isEmpty() && !families.contains(name, Qt::CaseInsensitive))
    QFont::insertSubstitution(name, families.front());
  return true;
}

namespace {

void InstallEmbedded(std::span<const TEmbeddedFont> fonts) {
  for (const auto& font : fonts) {
    const QString family = QString::fromLatin1(font.Family);
    QFile file(QString::fromLatin1(font.Resource));
    if (!file.open(QIODevice::ReadOnly)) {
      DebugOut(QStringLiteral("Font \"%1\" not embedded in this build").arg(family));
      continue;
    }
    const QByteArray bytes = file.readAll();
    InstallFont(family, {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
  }
}

}  // namespace

void InstallEmbeddedFonts() {
  InstallWindowFonts();
  InstallDialogFonts();
}

void InstallWindowFonts() { InstallEmbedded(std::span(EmbeddedFonts).first(1)); }

void InstallDialogFonts() { InstallEmbedded(std::span(EmbeddedFonts).subspan(1)); }

QFont DesktopFont(qreal pointSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSizeF(pointSize);
  return font;
}

}  // namespace tessel
