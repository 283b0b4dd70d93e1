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
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !vDone) {
      vDone = true;
      watched->removeEventFilter(this);
      // Queued: the paint, and the copy to the screen that follows it, come first.
      QTimer::singleShot(0, parent(), std::move(vWork));
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> vWork;
  bool vDone = false;
};

}  // namespace

void CallAfterFirstPaint(QWidget& window, std::function<void()> work) { new TFirstPaintWatch(window, std::move(work)); }

}  // namespace tessel
