// The window-placement text kept in the settings, as a hand-edited file may
// hold it. Beside not crashing or overflowing: the parts read, written out
// again, read back the same; and a window placed by any text, its placement
// written and applied again, stays where it is, with a grip of its title bar
// on a monitor (also when it has no minimum size). Two offscreen monitors, so
// the monitor-relative forms are taken too.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "foundation/qt/window_pos.h"
#include "foundation/qt/work_area.h"
#include "fuzz/fuzz_check.h"

using namespace tessel;

namespace {

QWidget* Window = nullptr;
QWidget* Unconstrained = nullptr;

QString Written(const TPlacementText& p) {
  QString text = QStringLiteral("%1:%2,%3,%4,%5").arg(p.Monitor).arg(p.Left).arg(p.Top).arg(p.Width).arg(p.Height);
  if (!p.Rest.isEmpty()) text += QLatin1Char(',') + p.Rest.chopped(1);
  return text;
}

void CheckParts(const QString& text) {
  const std::optional<TPlacementText> parts = ParsePlacement(text);
  if (!parts) return;
  const std::optional<TPlacementText> again = ParsePlacement(Written(*parts));
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->Monitor == parts->Monitor && again->Left == parts->Left && again->Top == parts->Top &&
             again->Width == parts->Width && again->Height == parts->Height && again->Rest == parts->Rest);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const QString config = QDir::temp().filePath(QStringLiteral("tessel-fuzz-screens.json"));
  QFile file(config);
  if (file.open(QIODevice::WriteOnly))
    file.write(R"({"screens":[{"name":"Left","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,)"
               R"("logicalBaseDpi":96,"dpr":1},{"name":"Right","x":1920,"y":0,"width":1280,"height":1024,)"
               R"("logicalDpi":144,"logicalBaseDpi":96,"dpr":1}]})");
  file.close();
  ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.toStdString()).c_str(), 1);
  ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  static QApplication app(*argc, *argv);
  Window = new QWidget;  // lives as long as the run
  Window->setObjectName(QStringLiteral("FuzzForm"));
  Window->setMinimumSize(200, 100);
  Unconstrained = new QWidget;
  Unconstrained->setObjectName(QStringLiteral("FuzzForm"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  CheckParts(text);
  for (QWidget* window : {Window, Unconstrained}) {
    window->setGeometry(100, 100, 400, 300);
    ApplyPlacement(*window, text);
    FUZZ_CHECK(TitleBarReachable(window->geometry(), FrameMargins(*window), WorkAreas()));
    const QString placed = FormatPlacement(*window);
    FUZZ_CHECK(ParsePlacement(placed).has_value());
    ApplyPlacement(*window, placed);
    FUZZ_CHECK(FormatPlacement(*window) == placed);
  }
  return 0;
}
