#include "update/update_log_fixture.h"

#include <QFile>

namespace tessel::test {

QStringList LogFileLines(const QString& logFile) {
  QFile file(logFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    QString text = QString::fromUtf8(line).section(' ', 4);
    if (text.endsWith('\r')) text.chop(1);
    lines << text;
  }
  return lines;
}

}  // namespace tessel::test
