#pragma once
// Lets a test start this very program as a child that reports how it parsed
// its own command line, instead of running tests.

#include <QString>
#include <QStringList>

namespace tessel::test {

enum class TChildMoment { BeforeApplication, AfterApplication };

inline const char* const ChildDumpVariable = "TESSEL_TEST_DUMP_COMMAND_LINE";

bool ChildDumpRequested(TChildMoment moment);
// Writes one line per item to standard output: "P\t<param>" for each
// positional parameter, "S\t<name>\t<0|1>" for on/off switches,
// "V\t<name>\t<value>" for values. Returns the exit code.
int DumpProgramCommandLine();

}  // namespace tessel::test
