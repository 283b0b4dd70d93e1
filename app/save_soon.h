#pragma once
// Settings that a load changes (the recent files, the folder a file was
// opened from) reach the settings file a moment after the last change, not on
// the way to the screen: Page Down through a folder writes the file once when
// the browsing pauses, not once a file.

#include <QObject>
#include <QTimer>

#include <functional>

namespace tessel {

class TSaveSoon : public QObject {
 public:
  // `save` writes what is pending (the settings store's Flush).
  TSaveSoon(std::function<void()> save, QObject* parent = nullptr, int delayMs = 2000);
  // Saves what is still pending: nothing is lost at the end.
  ~TSaveSoon() override;
  // A change is pending: saved once `delayMs` pass without another.
  void Start();
  bool Pending() const { return vTimer.isActive(); }

 private:
  void SaveNow();

  std::function<void()> vSave;
  QTimer vTimer;
};

}  // namespace tessel
