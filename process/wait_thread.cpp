#include "process/wait_thread.h"

#include "foundation/qt/debug_out.h"
#include "process/process_wait.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <thread>

namespace tessel {

TWaitThread::TWaitThread(TProcessHandle handle, TFileHandle pidFd, TSpawnEvent event, std::atomic<bool>* endedFlag,
                         QString fileName, QObject* sender)
    : Handle(handle),
      Event(std::move(event)),
      EndedFlag(endedFlag),
      FN(std::move(fileName)),
      Sender(sender),
      PidFd(std::move(pidFd)) {}

void TWaitThread::Start(const QString& fileName, TProcessHandle handle, TSpawnEvent event, QObject* sender) {
  Start(fileName, handle, TFileHandle(OpenPidFd(pid_t(handle))), std::move(event), nullptr, sender);
}

void TWaitThread::Start(const QString& fileName, TProcessHandle handle, std::atomic<bool>* endedFlag) {
  Start(fileName, handle, TFileHandle(OpenPidFd(pid_t(handle))), {}, endedFlag, nullptr);
}

void TWaitThread::Start(const QString& fileName, TProcessHandle handle, TFileHandle pidFd, TSpawnEvent event,
                        std::atomic<bool>* endedFlag, QObject* sender) {
  if (endedFlag) endedFlag->store(false);
  // The object is made on the thread that uses and deletes it, as a QObject
  // must be; it lives exactly as long as the thread.
  std::thread([=, fd = std::move(pidFd), event = std::move(event)]() mutable {
    TWaitThread self(handle, std::move(fd), std::move(event), endedFlag, fileName, sender);
    self.Execute();
  }).detach();
}

void TWaitThread::Execute() {
  try {
    Notify(saStarted, -1);
    Notify(saEnded, Handle == 0 ? -1 : WaitForExit(pid_t(Handle), PidFd.Fd()));
  } catch (const std::exception& e) {
    // Nothing may leave a thread's body: it would end the program.
    DebugOut(QStringLiteral("TWaitThread: ") + QString::fromLocal8Bit(e.what()));
  }
  PidFd.Close();
}

void TWaitThread::Notify(TSpawnAction action, int exitCode) {
  if (EndedFlag) EndedFlag->store(action == saEnded);
  if (!Event) return;
  const TSpawnArgs args{action, FN, Handle, exitCode};
  QObject* sender = Sender ? Sender : this;
  QCoreApplication* application = QCoreApplication::instance();
  if (application && application->thread() != QThread::currentThread())
    QMetaObject::invokeMethod(
        application, [&] { Event(sender, args); }, Qt::BlockingQueuedConnection);
  else
    Event(sender, args);
}

}  // namespace tessel
