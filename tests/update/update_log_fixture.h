#pragma once
// The texts of the update log's lines, without their timestamps.

#include <QString>
#include <QStringList>

namespace tessel::test {

// Each line of LogFile without its "dd Mmm yyyy hh:mm:ss " and its CR; none
// when the file cannot be read.
QStringList LogFileLines(const QString& logFile);

}  // namespace tessel::test
