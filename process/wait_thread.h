#pragma once
// Watches a started process on a thread of its own until it ends, reports
// saStarted and saEnded, and frees itself.

#include "foundation/file_handle.h"
#include "process/spawn.h"

#include <QObject>
#include <QString>

#include <atomic>

namespace tessel {

// With an event, each report is called on the main thread (the thread of the
// QCoreApplication, through its event loop; the wait thread waits until it
// has run), or on the wait thread itself when there is no application. The
// sender is the one given, or the wait thread object when none was. With an
// ended flag, the flag is false from the start until the process has ended,
// then true. The exit code is -1 in saStarted and when it cannot be read;
// see WaitForExit.
class TWaitThread : public QObject {
 public:
  // For a process started some other way; Handle is its process id. Only
  // this process's own child has an exit code to read.
  static void Start(const QString& fileName, TProcessHandle handle, TSpawnEvent event, QObject* sender);
  static void Start(const QString& fileName, TProcessHandle handle, std::atomic<bool>* endedFlag);
  // For a child started here, with the pid file descriptor taken at its start.
  static void Start(const QString& fileName, TProcessHandle handle, TFileHandle pidFd, TSpawnEvent event,
                    std::atomic<bool>* endedFlag, QObject* sender);

 private:
  TWaitThread(TProcessHandle handle, TFileHandle pidFd, TSpawnEvent event, std::atomic<bool>* endedFlag,
              QString fileName, QObject* sender);
  void Execute();
  void Notify(TSpawnAction action, int exitCode);

  TProcessHandle Handle;
  TSpawnEvent Event;
  std::atomic<bool>* EndedFlag;
  QString FN;
  QObject* Sender;
  TFileHandle PidFd;
};

}  // namespace tessel
