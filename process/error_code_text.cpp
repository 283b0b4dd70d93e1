#include "process/error_code_text.h"

#include <cstring>

namespace tessel {

QString ErrorCodeText(int errorCode) {
  // The GNU strerror_r: thread-safe, and it returns the text (which need not
  // be in the buffer).
  char buffer[256];
  const char* message = strerror_r(errorCode, buffer, sizeof buffer);
  const QString code = QStringLiteral("%1").arg(uint(errorCode), 8, 16, QLatin1Char('0')).toUpper();
  return QStringLiteral("Error %1 (%2)").arg(code, QString::fromLocal8Bit(message));
}

}  // namespace tessel
