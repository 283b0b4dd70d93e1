#include "app/after_first_paint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>

namespace tessel {

namespace {

// Watches for the first paint; owned by the window until it has seen it.
class TFirstPaintWatch : public QObject {
 public:
  TFirstPaintWatch(QWidget& window, std::function<void()> work) : QObject(&window), vWork(std::move(work)) {
    window.installEventFilter(this);
    // A window that is never painted (started minimised) does not hold the work back for good.
    QTimer::singleShot(LatestMs, this, [this] { Run(); });
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) Run();
    return false;
  }

 private:
  static constexpr int LatestMs = 2000;

  void Run() {
    if (vDone) return;
    vDone = true;
    parent()->removeEventFilter(this);
    // Queued: the paint, and the copy to the screen that follows it, come first.
    QTimer::singleShot(0, parent(), std::move(vWork));
    deleteLater();
  }

  std::function<void()> vWork;
  bool vDone = false;
};

}  // namespace

void CallAfterFirstPaint(QWidget& window, std::function<void()> work) { new TFirstPaintWatch(window, std::move(work)); }

}  // namespace tessel
