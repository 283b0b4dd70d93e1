// The command-line parser of the self-update's switches. On any text it must
// not crash; and arguments joined into one command line with JoinCommandLine
// and parsed again give the same items: every plain argument (less its double
// quotes, which the syntax cannot carry) as a positional parameter in order,
// every /NAME=VALUE switch with its value, every /NAME+ or /NAME- switch on or
// off, the last one winning where names differ only in letter case.

#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

#include "foundation/qt/command_line.h"
#include "fuzz/fuzz_check.h"

using namespace tessel;

namespace {

struct TExpected {
  QStringList Params;
  QMap<QString, QString> Values;  // by the name upper-cased as the lookup does
  QMap<QString, bool> Switches;
};

// Sorts one argument into what the parser must give back for it.
void Expect(TExpected& expected, const QString& argument) {
  static const QRegularExpression switchForm(QStringLiteral("^/([^\\x00-\\x20/=:+\\-\"]+)(?:([=:])(.*)|([+-]))?$"),
                                             QRegularExpression::DotMatchesEverythingOption);
  const auto match = switchForm.match(argument);
  if (!match.hasMatch() || QFileInfo::exists(argument)) {
    expected.Params.append(QString(argument).remove(QLatin1Char('"')));
    return;
  }
  const QString name = QLocale().toUpper(match.captured(1));
  if (match.hasCaptured(4)) {
    expected.Switches[name] = match.captured(4) == QLatin1String("+");
    expected.Values[name] = match.captured(4);
  } else if (match.hasCaptured(2)) {
    const QString value = match.captured(3).remove(QLatin1Char('"'));
    if (!value.isEmpty()) expected.Values[name] = value;
  } else {
    expected.Switches[name] = true;
    expected.Values[name] = TCommandLineParser::NoValue();
  }
}

void CheckRoundTrip(const QStringList& arguments) {
  TExpected expected;
  for (const QString& argument : arguments) Expect(expected, argument);
  const QString line = JoinCommandLine(arguments);
  const TCommandLineParser parser(line);
  FUZZ_CHECK(parser.ParamCount() == expected.Params.size());
  for (int i = 0; i < expected.Params.size(); ++i) FUZZ_CHECK(parser.ParamStr(i + 1) == expected.Params[i]);
  for (auto it = expected.Values.begin(); it != expected.Values.end(); ++it)
    FUZZ_CHECK(parser.ParamStr(it.key(), QStringLiteral("<none>")) == it.value());
  for (auto it = expected.Switches.begin(); it != expected.Switches.end(); ++it)
    FUZZ_CHECK(parser.Switch(it.key(), !it.value()) == it.value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  // As one command-line text, with and without single-letter value switches.
  TCommandLineParser parser(text);
  (void)parser.Switches();
  (void)parser.Params();
  parser.SingleCharParm(QLatin1Char('d'));
  for (int i = 0; i <= parser.ParamCount(); ++i) (void)parser.ParamStr(i);
  // As arguments, one a line.
  CheckRoundTrip(text.split(QLatin1Char('\n')));
  return 0;
}
