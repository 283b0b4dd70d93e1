#include "app/save_soon.h"

#include <QCoreApplication>

namespace tessel {

TSaveSoon::TSaveSoon(std::function<void()> save, QObject* parent, int delayMs)
    : QObject(parent), vSave(std::move(save)) {
  vTimer.setSingleShot(true);
  vTimer.setInterval(delayMs);
  connect(&vTimer, &QTimer::timeout, this, [this] { vSave(); });
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &TSaveSoon::SaveNow);
}

TSaveSoon::~TSaveSoon() { SaveNow(); }

void TSaveSoon::Start() { vTimer.start(); }

void TSaveSoon::SaveNow() {
  if (!vTimer.isActive()) return;
  vTimer.stop();
  vSave();
}

}  // namespace tessel
