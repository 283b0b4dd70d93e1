#include "process/spawn_plan.h"

#include "foundation/qt/command_line.h"
#include "process/spawn.h"
#include "process/spawn_lookup.h"

#include <QFile>

#include <cerrno>

namespace tessel {

namespace {

enum class TVerb { Default, Open, RunAs, XOpen, Unsupported };

TVerb VerbOf(const QString& verb) {
  if (verb.isEmpty()) return TVerb::Default;
  if (verb.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0) return TVerb::Open;
  if (verb.compare(QLatin1String("runas"), Qt::CaseInsensitive) == 0) return TVerb::RunAs;
  if (verb.compare(QLatin1String("xopen"), Qt::CaseInsensitive) == 0) return TVerb::XOpen;
  return TVerb::Unsupported;
}

TShellPlan Failed(int error) {
  TShellPlan plan;
  plan.Error = error;
  return plan;
}

TShellPlan Planned(TLaunchRequest request) {
  TShellPlan plan;
  plan.Request = std::move(request);
  return plan;
}

TShellPlan ForOpener(const QString& fileName) {
  const auto opener = FindProgram(QStringLiteral("xdg-open"));
  if (!opener) return Failed(ENOENT);
  return Planned(ProgramRequest(*opener, {OperandText(fileName)}));
}

// "open": whatever exists, or an address, is the opener's to show.
TShellPlan ForOpen(const QString& fileName) {
  const TTarget target = ClassifyTarget(fileName);
  if (target.Kind == TTargetKind::Missing) return Failed(target.Error);
  return ForOpener(fileName);
}

TShellPlan ForDefault(const QString& fileName, const QString& params) {
  const TTarget target = ClassifyTarget(fileName);
  switch (target.Kind) {
    case TTargetKind::Program:
      return Planned(ProgramRequest(target.Path, SplitParams(params)));
    case TTargetKind::Document:
    case TTargetKind::WebAddress:
      // xdg-open takes one operand: a document's parameters have nowhere to go.
      return ForOpener(fileName);
    default:
      return Failed(target.Error);
  }
}

TShellPlan ForRunAs(const QString& fileName, const QString& params) {
  const TTarget target = ClassifyTarget(fileName);
  if (target.Kind == TTargetKind::Document || target.Kind == TTargetKind::WebAddress) return Failed(EACCES);
  if (target.Kind != TTargetKind::Program) return Failed(target.Error);
  const auto pkexec = FindProgram(QStringLiteral("pkexec"));
  if (!pkexec) return Failed(ENOENT);
  // pkexec changes to root's home unless told to keep the folder, and the
  // started program inherits the caller's current folder.
  TShellPlan plan =
      Planned(ProgramRequest(*pkexec, QStringList{QStringLiteral("--keep-cwd"), target.Path} + SplitParams(params)));
  // pkexec may ask for the password on the caller's terminal when no desktop
  // agent runs; a new session would take that terminal away.
  plan.Request.NewSession = false;
  return plan;
}

TShellPlan ForXOpen(const QString& fileName) {
  if (const auto firefox = FirefoxProgram()) return Planned(ProgramRequest(*firefox, {OperandText(fileName)}));
  return ForOpen(fileName);
}

TShellPlan ForVerb(TVerb verb, const QString& fileName, const QString& params) {
  switch (verb) {
    case TVerb::Default:
      return ForDefault(fileName, params);
    case TVerb::Open:
      return ForOpen(fileName);
    case TVerb::RunAs:
      return ForRunAs(fileName, params);
    case TVerb::XOpen:
      return ForXOpen(fileName);
    case TVerb::Unsupported:
      break;
  }
  return Failed(ENOTSUP);
}

}  // namespace

QStringList SplitParams(const QString& params) { return TCommandLineParser(params).Arguments(); }

TLaunchRequest ProgramRequest(const QString& program, const QStringList& arguments) {
  TLaunchRequest request;
  request.Program = QFile::encodeName(program).toStdString();
  request.Arguments.push_back(request.Program);
  for (const QString& argument : arguments) request.Arguments.push_back(argument.toLocal8Bit().toStdString());
  request.Environment = TEnvironment::Current();
  return request;
}

TShellPlan PlanShellRequest(const QString& verb, const QString& fileName, const QString& params, bool hide,
                            bool watched) {
  const TVerb kind = VerbOf(verb);
  TShellPlan plan = ForVerb(kind, fileName, params);
  if (plan.Error != 0) return plan;
  plan.Request.QuietStdio = hide;
  if (hide)
    plan.Request.Environment.Set(StartMinimizedVariable, "1");
  else
    plan.Request.Environment.Remove(StartMinimizedVariable);
  if (kind == TVerb::RunAs)
    plan.Mode = watched ? TLaunchMode::HeldChild : TLaunchMode::Held;
  else
    plan.Mode = watched ? TLaunchMode::Child : TLaunchMode::Detached;
  return plan;
}

}  // namespace tessel
