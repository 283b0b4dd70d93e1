/*
 * Reports, for a test that starts this program as a child, how the program parsed its own command
 * line, but only when the dump environment variable names the matching moment.
 */
#include "foundation_qt/child_dump_fixture.h"

#include "foundation/qt/command_line.h"

#include <cstdio>

namespace tessel::test {

bool ChildDumpRequested(TChildMoment moment) {
  const QString wanted = qEnvironmentVariable(ChildDumpVariable);
  // Only the exact text "before" or "after" selects a moment.
  return wanted == (moment == TChildMoment::BeforeApplication ? QStringLiteral("before") : QStringLiteral("after"));
}

int DumpProgramCommandLine() {
  TCommandLineParser& parser = ProgramCommandLine();
  QStringList lines;
  // Starts at 1 because parameter 0 is the program file.
  for (int i = 1; i <= parser.ParamCount(); ++i) lines.append(QStringLiteral("P\t") + parser.ParamStr(i));
  for (const QString& name : QStringList(parser.Switches()))
    lines.append(QStringLiteral("S\t%1\t%2").arg(name).arg(parser.Switch(name) ? 1 : 0));
  for (const QString& name : QStringList(parser.Params()))
    lines.append(QStringLiteral("V\t%1\t%2").arg(name, parser.ParamStr(name, QString())));
  for (const QString& line : lines) std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  return 0;
}

}  // namespace tessel::test
