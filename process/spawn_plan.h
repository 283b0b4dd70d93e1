#pragma once
// What a shell request (verb, file, parameters) comes down to as a launch.

#include "process/process_launch.h"

#include <QString>
#include <QStringList>

namespace tessel {

struct TShellPlan {
  int Error = 0;  // the request cannot be carried out: the errno to fail with
  TLaunchRequest Request;
  TLaunchMode Mode = TLaunchMode::Detached;
};

// Watched: the caller wants the process's handle, so it is started as a child.
TShellPlan PlanShellRequest(const QString& verb, const QString& fileName, const QString& params, bool hide,
                            bool watched);

// The parameter text as program arguments, by the command-line parser's rules.
QStringList SplitParams(const QString& params);

// Program and arguments as a launch takes them, in this process's environment
// (argument 0 is the program).
TLaunchRequest ProgramRequest(const QString& program, const QStringList& arguments);

}  // namespace tessel
