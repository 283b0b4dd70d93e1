#include "process/spawn.h"

#include "foundation/assertion.h"
#include "foundation/path_funcs.h"
#include "foundation/qt/debug_out.h"
#include "process/error_code_text.h"
#include "process/spawn_plan.h"
#include "process/wait_thread.h"

#include <cerrno>

namespace tessel {

namespace {

QString WithoutTrailingBlanks(QString text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
  text.truncate(end);
  return text;
}

void TraceRequest(const QString& fileName, const QString& params) {
  const QString quoted = QString::fromStdString(QuoteFileName(fileName.toStdString()));
  DebugOut(WithoutTrailingBlanks(QStringLiteral("Executing ") + quoted + QLatin1Char(' ') + params));
}

bool Failed(int error) {
  DebugOut(ErrorCodeText(error));
  errno = error;
  return false;
}

}  // namespace

bool ShellExec(const QString& verb, const QString& fileName, const QString& params, bool hide,
               TProcessHandle& processHandle, std::atomic<bool>* endedFlag, QObject* sender, const TSpawnEvent& event) {
  if (event && endedFlag) throw EAssertionFailed("ShellExec called with both Event and EndedFlag!");
  errno = 0;
  processHandle = 0;
  const bool watched = event || endedFlag;
  TraceRequest(fileName, params);
  TShellPlan plan = PlanShellRequest(verb, fileName, params, hide, watched);
  if (plan.Error != 0) return Failed(plan.Error);
  TLaunched launched = Launch(plan.Request, plan.Mode);
  if (launched.Error != 0) return Failed(launched.Error);
  if (watched) {
    processHandle = TProcessHandle(launched.Pid);
    TWaitThread::Start(fileName, processHandle, std::move(launched.PidFd), event, endedFlag, sender);
  }
  return true;
}

bool ShellExec(const QString& verb, const QString& fileName, const QString& params, bool hide, QObject* sender,
               const TSpawnEvent& event) {
  TProcessHandle handle = 0;
  return ShellExec(verb, fileName, params, hide, handle, nullptr, sender, event);
}

bool ShellExec(const QString& fileName, const QString& params, const TSpawnEvent& event, bool hide,
               std::atomic<bool>* endedFlag, QObject* sender) {
  TProcessHandle handle = 0;
  return ShellExec(QString(), fileName, params, hide, handle, endedFlag, sender, event);
}

bool ShellExec(const QString& fileName, const QString& params, const TSpawnEvent& event, QObject* sender, bool hide) {
  if (fileName.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0)
    return ShellExec(QStringLiteral("open"), params, QString(), hide, sender, event);
  return ShellExec(QString(), fileName, params, hide, sender, event);
}

}  // namespace tessel
