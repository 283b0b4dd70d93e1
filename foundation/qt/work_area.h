#pragma once
// Keeping a window where the user can reach it: its whole frame inside a
// monitor's work area, or at least a grip of its title bar on some monitor.

#include <QList>
#include <QMargins>
#include <QRect>

class QWidget;

namespace tessel {

// The work areas (screen minus panels) of every monitor, in Qt's order.
QList<QRect> WorkAreas();

// The title bar of a window whose client area is `client`, with `frame` the
// margins the window manager adds (its top is the title bar's height), lies
// on some work area with at least `grip` pixels of its width (all of it for a
// narrower window) and its whole height.
bool TitleBarReachable(const QRect& client, const QMargins& frame, const QList<QRect>& workAreas, int grip = 48);

// The work area nearest to the rectangle's centre (containing it when one does).
QRect NearestWorkArea(const QRect& rect, const QList<QRect>& workAreas);

// The client rectangle moved, not resized, so that its frame lies inside
// `work`; a frame larger than the work area keeps its top left corner (and
// so its title bar) inside it.
QRect MovedInto(const QRect& client, const QMargins& frame, const QRect& work);

// The frame margins of a top-level window as the window manager reports them;
// none before the window is shown (a window manager tells only then) and none
// on platforms without decorations.
QMargins FrameMargins(const QWidget& window);

}  // namespace tessel
