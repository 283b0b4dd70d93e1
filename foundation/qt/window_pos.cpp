#include "foundation/qt/window_pos.h"

#include "foundation/qt/debug_out.h"
#include "foundation/qt/form_helpers.h"
#include "foundation/qt/settings_store.h"
#include "foundation/qt/work_area.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tessel {

namespace {

constexpr const char* PlacementModeProperty = "tesselPlacementMode";
// A restored window is at least this wide and high: the grip of a title bar
// that TitleBarReachable asks for.
constexpr int SmallestRestoredSide = 48;

QRect DesktopRect() {
  QRect desktop;
  for (const QScreen* screen : QGuiApplication::screens()) desktop = desktop.united(screen->geometry());
  return desktop;
}

// The centre as the rectangle's own corners give it: right and bottom are
// exclusive here, unlike QRect::center().
QPoint CentreOf(int left, int top, int width, int height) {
  return {int((2LL * left + width) / 2), int((2LL * top + height) / 2)};
}

// 1-based number of the monitor that contains the point, 0 for none.
int MonitorContaining(QPoint point) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (int i = 0; i < screens.size(); ++i)
    if (screens[i]->geometry().contains(point)) return i + 1;
  return 0;
}

QScreen* NearestMonitor(QPoint point) {
  QScreen* nearest = nullptr;
  long long best = LLONG_MAX;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    const long long dx = point.x() < g.left() ? g.left() - point.x() : std::max(0, point.x() - g.right());
    const long long dy = point.y() < g.top() ? g.top() - point.y() : std::max(0, point.y() - g.bottom());
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      nearest = screen;
    }
  }
  return nearest;
}

int ToIntDef(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? value : 0;
}

QString RectText(const QRect& r) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  const int monitor = screens.size() >= 2 ? MonitorContaining(CentreOf(r.x(), r.y(), r.width(), r.height())) : 0;
  if (monitor > 0) {
    const QRect m = screens[monitor - 1]->geometry();
    return QStringLiteral("%1:%2,%3,%4,%5")
        .arg(monitor)
        .arg(r.x() - m.x())
        .arg(r.y() - m.y())
        .arg(r.width())
        .arg(r.height());
  }
  return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool IsSizeable(const QWidget& window) {
  return !(window.windowFlags() & Qt::MSWindowsFixedSizeDialogHint) && window.minimumSize() != window.maximumSize();
}

// Where a centred window goes when nothing is stored.
QPoint CentredPosition(TPlacementMode mode, QSize size) {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return {};
  const QSize screen = primary->geometry().size();
  const QRect work = primary->availableGeometry();
  auto centreIn = [&](QSize area) {
    return QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
  };
  if (mode == TPlacementMode::ScreenCenter) return centreIn(screen);
  if (mode == TPlacementMode::DesktopCenter) return centreIn(work.size());
  const QWidget* main = MainForm();
  if (main && work.contains(main->geometry().topLeft())) {
    const QRect m = main->geometry();
    return {m.x() + (m.width() - size.width()) / 2, m.y() + (m.height() - size.height()) / 2};
  }
  return centreIn(QGuiApplication::screens().size() == 1 ? work.size() : screen);
}

int ClampToConstraints(int value, int minimum, int maximum) {
  if (minimum > 0) value = std::max(value, minimum);
  if (maximum > 0 && maximum < QWIDGETSIZE_MAX) value = std::min(value, maximum);
  return value;
}

int ScaledToDpi(int value, double fromDpi, double dpi) { return static_cast<int>(std::lround(value * dpi / fromDpi)); }

constexpr char LayoutDpiProperty[] = "tesselLayoutDpi";

}  // namespace

double LayoutDpi(const QWidget& window) {
  const double dpi = window.property(LayoutDpiProperty).toDouble();
  return dpi > 0 ? dpi : 96.0;
}

void SetLayoutDpi(QWidget& window, double dpi) { window.setProperty(LayoutDpiProperty, dpi); }

TPlacementMode PlacementMode(const QWidget& window) {
  const QVariant mode = window.property(PlacementModeProperty);
  return mode.isValid() ? static_cast<TPlacementMode>(mode.toInt()) : TPlacementMode::Designed;
}

void SetPlacementMode(QWidget& window, TPlacementMode mode) {
  window.setProperty(PlacementModeProperty, static_cast<int>(mode));
}

std::optional<TPlacementText> ParsePlacement(const QString& text) {
  TPlacementText result;
  QString rest = text;
  if (const qsizetype colon = rest.indexOf(u':'); colon >= 0) {
    result.Monitor = ToIntDef(rest.left(colon));
    rest.remove(0, colon + 1);
  }
  rest += u',';
  int* numbers[] = {&result.Left, &result.Top, &result.Width, &result.Height};
  for (int* number : numbers) {
    const qsizetype comma = rest.indexOf(u',');
    if (comma < 0) return std::nullopt;
    *number = ToIntDef(rest.left(comma));
    rest.remove(0, comma + 1);
  }
  result.Rest = rest;
  return result;
}

QString PlacementSection() {
  const QRect desktop = DesktopRect();
  return QStringLiteral("CONFIG.%1x%2").arg(desktop.width()).arg(desktop.height());
}

QString FormatPlacement(const QWidget& window) {
  const Qt::WindowStates state = window.windowState();
  QRect r = window.isWindow() ? window.normalGeometry() : window.geometry();
  if (!r.isValid()) r = window.geometry();
  QString text = RectText(r);
  if (state & Qt::WindowMinimized)
    text += QStringLiteral(",MIN");
  else if (state & Qt::WindowMaximized)
    text += QStringLiteral(",MAX");
  return text;
}

namespace {

// Where ApplyPlacement puts a window, before the monitor's scaling.
struct TTarget {
  QRect Bounds;
  bool Scale = true;  // a designed size, still at 96 dpi
  QScreen* Monitor = nullptr;
  QString Rest;
};

// The target a stored text gives; nothing for a malformed text.
std::optional<TTarget> StoredTarget(const QWidget& window, const QString& text) {
  const std::optional<TPlacementText> placement = ParsePlacement(text);
  if (!placement) return std::nullopt;
  TTarget target;
  target.Bounds = window.geometry();
  target.Scale = false;
  target.Rest = placement->Rest;
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (placement->Monitor >= 1 && placement->Monitor <= screens.size()) target.Monitor = screens[placement->Monitor - 1];
  // A hand-edited file may hold any number; keep the arithmetic in range.
  auto position = [](int v) { return std::clamp(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); };
  auto length = [](int v) { return std::clamp(v, 0, QWIDGETSIZE_MAX); };
  target.Bounds.moveTo(position(placement->Left), position(placement->Top));
  // A fixed-size window keeps its designed size whatever is stored.
  if (IsSizeable(window)) target.Bounds.setSize(QSize(length(placement->Width), length(placement->Height)));
  return target;
}

TTarget DesignedTarget(const QWidget& window, TPlacementMode mode) {
  TTarget target;
  target.Bounds = window.geometry();
  if (mode == TPlacementMode::ScreenCenter || mode == TPlacementMode::DesktopCenter ||
      mode == TPlacementMode::MainFormCenter)
    target.Bounds.moveTo(CentredPosition(mode, target.Bounds.size()));
  return target;
}

Qt::WindowState TargetState(const QWidget& window, const QString& rest) {
  const QWidget* main = MainForm();
  if (rest == u"MAX,") return Qt::WindowMaximized;
  // The main window never starts minimised: the user could not find it.
  if (rest == u"MIN," && main && window.objectName() != main->objectName()) return Qt::WindowMinimized;
  return Qt::WindowNoState;
}

}  // namespace

void ApplyPlacement(QWidget& window, const QString& text) {
  if (window.objectName().isEmpty()) return;
  const TPlacementMode mode = PlacementMode(window);
  window.setWindowState(Qt::WindowNoState);
  SetPlacementMode(window, TPlacementMode::Designed);

  std::optional<TTarget> target = text.isEmpty() ? DesignedTarget(window, mode) : StoredTarget(window, text);
  if (!target) return;
  QRect& r = target->Bounds;
  r.setWidth(ClampToConstraints(r.width(), window.minimumWidth(), window.maximumWidth()));
  r.setHeight(ClampToConstraints(r.height(), window.minimumHeight(), window.maximumHeight()));
  // A window too small to see or grab is as lost as one off every monitor.
  if (!target->Scale) {
    r.setWidth(std::max(r.width(), std::min(SmallestRestoredSide, window.maximumWidth())));
    r.setHeight(std::max(r.height(), std::min(SmallestRestoredSide, window.maximumHeight())));
  }
  if (target->Monitor) r.translate(target->Monitor->geometry().topLeft());
  // The monitor's offset can take a position clamped above out of range again;
  // its placement written then would not read back as the same.
  r.moveTo(std::clamp(r.x(), -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), std::clamp(r.y(), -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  const Qt::WindowState state = TargetState(window, target->Rest);

  QScreen* monitor = target->Monitor ? target->Monitor : QGuiApplication::primaryScreen();
  // Qt renders fonts at the logical dpi of the window's screen; moving the
  // window there first makes its contents follow that monitor's scaling.
  if (monitor && window.isWindow() && window.screen() &&
      window.screen()->logicalDotsPerInch() != monitor->logicalDotsPerInch())
    window.setScreen(monitor);
  if (target->Scale) {
    if (const QScreen* nearest = NearestMonitor(CentreOf(r.x(), r.y(), r.width(), r.height())))
      r.setSize(QSize(ScaledToDpi(r.width(), LayoutDpi(window), nearest->logicalDotsPerInch()),
                      ScaledToDpi(r.height(), LayoutDpi(window), nearest->logicalDotsPerInch())));
  }
  // A stored place from another monitor layout, or a hand-edited one, may
  // hide the title bar; the window must stay where the user can grab it.
  if (!target->Scale) {
    const QMargins frame = FrameMargins(window);
    const QList<QRect> areas = WorkAreas();
    if (!areas.isEmpty() && !TitleBarReachable(r, frame, areas)) r = MovedInto(r, frame, NearestWorkArea(r, areas));
  }
  window.setWindowState(Qt::WindowNoState);
  window.setGeometry(r);
  window.setWindowState(state);
}

void LoadWindowPos(QWidget& window, TSettingsStore& store, const QString& name) {
  QString n = name.isEmpty() ? window.objectName() : name;
  if (n.isEmpty()) {
    QString className = QString::fromLatin1(window.metaObject()->className());
    className = className.mid(className.lastIndexOf(u':') + 1);
    n = className.mid(1);
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool taken = std::any_of(windows.begin(), windows.end(),
                                   [&](const QWidget* w) { return w != &window && w->objectName() == n; });
    if (taken)
      DebugOut(QStringLiteral("Form \"%1\" already exists!").arg(n));
    else
      window.setObjectName(n);
  }
  // A hand-edited value the store cannot read as text (an unquoted list such
  // as 1,2,3,4) must not stop a window from opening: it stays where it is.
  QString placement;
  try {
    placement = store.ReadString(PlacementSection(), n + QStringLiteral("Pos"), QString());
  } catch (const ESettingsReadError& e) {
    DebugOut(QStringLiteral("Window position of \"%1\" ignored: %2").arg(n, QString::fromUtf8(e.what())));
    return;
  }
  ApplyPlacement(window, placement);
}

void LoadWindowPos(QWidget& window) { LoadWindowPos(window, SettingsStore()); }

void SaveWindowPos(const QWidget* window, TSettingsStore& store, const QString& name) {
  if (!window) {
    DebugOut(QStringLiteral("SaveWindowPos(NIL)!"));
    return;
  }
  const QString n = name.isEmpty() ? window->objectName() : name;
  if (n.isEmpty()) return;
  store.WriteString(PlacementSection(), n + QStringLiteral("Pos"), FormatPlacement(*window));
  // Windows save from their destructors, where an exception would end the
  // program; a store that cannot be written is reported, not thrown.
  if (!store.Flush())
    DebugOut(QStringLiteral("Cannot store the position of \"%1\" in \"%2\"").arg(n, store.FileName()));
}

void SaveWindowPos(const QWidget* window) { SaveWindowPos(window, SettingsStore()); }

}  // namespace tessel
