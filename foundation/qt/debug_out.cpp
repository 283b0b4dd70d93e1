#include "foundation/qt/debug_out.h"

#include <QStringList>

#include <algorithm>

namespace tessel {

// Quiet unless asked for: QT_LOGGING_RULES="tessel.debug.debug=true" (the
// last ".debug" is the message type), or the program's --debug switch.
Q_LOGGING_CATEGORY(lcTesselDebug, "tessel.debug", QtInfoMsg)

namespace {

const QChar CR = QLatin1Char('\r');

void WriteToLog(const QString& text) {
  for (const QString& line : text.split(QStringLiteral("\r\n"))) qCDebug(lcTesselDebug).noquote() << line;
}

TDebugOutHook& Hook() {
  static TDebugOutHook hook = WriteToLog;
  return hook;
}

void Send(QString piece) {
  piece.replace(CR, QStringLiteral("\r\n"));
  Hook()(piece);
}

QString WithoutTrailingBlanks(QString text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
  text.truncate(end);
  return text;
}

}  // namespace

void EnableDebugOutput() { QLoggingCategory::setFilterRules(QStringLiteral("tessel.debug.debug=true")); }

TDebugOutHook SetDebugOutHook(TDebugOutHook hook) {
  TDebugOutHook previous = std::move(Hook());
  Hook() = hook ? std::move(hook) : TDebugOutHook(WriteToLog);
  return previous;
}

void DebugOut(const QString& message, int wrapWidth) {
  // A width below one would cut nothing off and never end.
  const qsizetype width = std::max(wrapWidth, 1);
  QString text = message;
  text.replace(QStringLiteral("\r\n"), QString(CR));
  text.replace(QLatin1Char('\n'), CR);
  while (text.size() > width) {
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), width - 1);
    const qsizetype cr = text.indexOf(CR);
    qsizetype cut = width;
    qsizetype skip = 0;
    if (blank >= 0 && cr >= 0 && cr < blank) {
      cut = cr;
      skip = 1;
    } else if (blank >= 0) {
      cut = blank;
      skip = 1;
    }
    Send(WithoutTrailingBlanks(text.left(cut)));
    text.remove(0, cut + skip);
  }
  Send(text);
}

}  // namespace tessel
