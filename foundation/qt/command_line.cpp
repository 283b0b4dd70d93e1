#include "foundation/qt/command_line.h"

#include "foundation/program_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tessel {

namespace {

enum TState { StBetween, StQuoted, StQuotedValue, StSwitchName, StItem };

bool IsBlank(QChar c) { return c == QLatin1Char(' '); }

// Trims blanks and control characters, as the old command-line rules do.
QString TrimCommandLine(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text.at(start).unicode() <= 32) ++start;
  while (end > start && text.at(end - 1).unicode() <= 32) --end;
  return text.mid(start, end - start);
}

QChar UpperAscii(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c; }

}  // namespace

// The scan's state and the two texts it collects; each store empties both and
// goes back to Between.
struct TCommandLineParser::TScan {
  TCommandLineParser& Parser;
  TState State = StBetween;
  QString Name;
  QString Value;
  // What stood between a switch name and its value, for Arguments(): "=" or
  // ":" as written, nothing after a single-character switch.
  QString Separator = QStringLiteral("=");

  void Reset() {
    Name.clear();
    Value.clear();
    Separator = QStringLiteral("=");
    State = StBetween;
  }
  void Boolean(const QString& name, bool on) {
    Parser.StoreBoolean(name, on);
    Reset();
  }
  void StoreValue(const QString& name, const QString& value) {
    Parser.StoreValue(name, value);
    Reset();
  }
  void Param(const QString& value) {
    Parser.Parms.append(value);
    Parser.Items.append(value);
    Parser.ItemSwitchNames.append(QString());
    Reset();
  }
  void SwitchItem(const QString& name, const QString& tail) {
    if (name.isEmpty()) return;
    Parser.Items.append(QLatin1Char('/') + name + tail);
    Parser.ItemSwitchNames.append(name);
  }
  void EndOfItem(bool keepEmpty) {
    if (!Name.isEmpty()) {
      if (!Value.isEmpty()) SwitchItem(Name, Separator + Value);
      StoreValue(Name, Value);
    } else if (!Value.isEmpty() || keepEmpty) {
      Param(Value);
    } else {
      Reset();
    }
  }
  void StartItem(TState state, const QString& value) {
    State = state;
    Name.clear();
    Value = value;
  }
  void Between(QChar c);
  void InSwitchName(QChar c);
  void InItem(QChar c);
};

void TCommandLineParser::TScan::Between(QChar c) {
  if (IsBlank(c)) return;
  if (c == QLatin1Char('/'))
    StartItem(StSwitchName, QString());
  else if (c == QLatin1Char('"'))
    StartItem(StQuoted, QString());
  else
    StartItem(StItem, QString(c));
}

void TCommandLineParser::TScan::InSwitchName(QChar c) {
  const QString name = Name;
  if (IsBlank(c)) {
    SwitchItem(name, QString());
    Boolean(name, true);
    StoreValue(name, NoValue());
  } else if (c == QLatin1Char('/')) {
    SwitchItem(name, QString());
    Boolean(name, true);
  } else if (c == QLatin1Char('=') || c == QLatin1Char(':') || c == QLatin1Char('"')) {
    if (c != QLatin1Char('"')) Separator = QString(c);
    State = StItem;
  } else if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
    SwitchItem(name, QString(c));
    Boolean(name, c == QLatin1Char('+'));
    StoreValue(name, QString(c));
  } else {
    Name.append(UpperAscii(c));
    if (Name.size() == 1 && Parser.SingleCharParms.contains(Name.at(0))) {
      Separator.clear();
      State = StItem;
    }
  }
}

void TCommandLineParser::TScan::InItem(QChar c) {
  if (IsBlank(c))
    EndOfItem(true);
  else if (c == QLatin1Char('"'))
    State = StQuotedValue;
  else if (c != QLatin1Char('/'))  // a "/" inside an unquoted item is dropped
    Value.append(c);
}

TCommandLineParser::TCommandLineParser(const QString& commandLine) { Parse(commandLine); }

void TCommandLineParser::Parse(const QString& commandLine) {
  CmdLine = TrimCommandLine(commandLine);
  Parms = QStringList{QString::fromStdString(ProgramFile())};
  Items.clear();
  ItemSwitchNames.clear();
  TScan scan{*this, StBetween, {}, {}, QStringLiteral("=")};
  // The final blank ends the last item.
  for (QChar c : CmdLine + QLatin1Char(' ')) {
    switch (scan.State) {
      case StBetween:
        scan.Between(c);
        break;
      case StQuoted:
      case StQuotedValue:
        if (c == QLatin1Char('"'))
          scan.State = StItem;
        else
          scan.Value.append(c);
        break;
      case StSwitchName:
        scan.InSwitchName(c);
        break;
      case StItem:
        scan.InItem(c);
        break;
    }
  }
  // An unclosed quote keeps the final blank in its item.
  if (scan.State == StQuoted && scan.Value != QStringLiteral(" ") && !scan.Value.isEmpty())
    scan.Param(scan.Value);
  else if (scan.State == StQuotedValue)
    scan.EndOfItem(false);
}

void TCommandLineParser::StoreBoolean(const QString& name, bool on) {
  if (name.isEmpty()) return;
  if (!BooleanSwitches) BooleanSwitches = std::make_unique<TLookup<bool>>();
  BooleanSwitches->Store(name, on);
}

void TCommandLineParser::StoreValue(const QString& name, const QString& value) {
  if (name.isEmpty() || value.isEmpty()) return;
  if (!ValueSwitches) ValueSwitches = std::make_unique<TLookup<QString>>();
  ValueSwitches->Store(name, value);
}

void TCommandLineParser::SingleCharParm(QChar letter) {
  letter = UpperAscii(letter);
  if (!SingleCharParms.contains(letter)) SingleCharParms.append(letter);
  Parse(CmdLine);
}

QStringList TCommandLineParser::ArgumentsWithout(const QStringList& switchNames) const {
  QStringList kept;
  for (qsizetype i = 0; i < Items.size(); ++i)
    if (ItemSwitchNames[i].isEmpty() || !switchNames.contains(ItemSwitchNames[i], Qt::CaseInsensitive))
      kept.append(Items[i]);
  return kept;
}

QString TCommandLineParser::ParamStr(int index, const QString& def) const {
  return (index >= 0 && index < Parms.size()) ? Parms.at(index) : def;
}

QString TCommandLineParser::ParamStr(const QString& name, const QString& def) const {
  if (!ValueSwitches) return def;
  return ValueSwitches->Find(name).value_or(def);
}

QString TCommandLineParser::ParamStr(const QString& name, const QString& def, const QString& empty) const {
  const QString value = ParamStr(name, def);
  return value == NoValue() ? empty : value;
}

bool TCommandLineParser::Switch(const QString& name, bool def) const {
  if (!BooleanSwitches) return def;
  return BooleanSwitches->Find(name).value_or(def);
}

const QStringList& TCommandLineParser::Switches() {
  SwitchNames = BooleanSwitches ? BooleanSwitches->Keys() : QStringList();
  return SwitchNames;
}

const QStringList& TCommandLineParser::Params() {
  SwitchNames = ValueSwitches ? ValueSwitches->Keys() : QStringList();
  return SwitchNames;
}

namespace {

bool NeedsQuotes(const QString& text) {
  if (text.isEmpty()) return true;
  for (QChar c : text)
    if (c.unicode() <= 32 || c == QLatin1Char('/')) return true;
  return false;
}

QString QuoteArgument(QString text) {
  // The syntax has no escape for a double quote: every one opens or closes
  // a quoted part.
  text.remove(QLatin1Char('"'));
  return NeedsQuotes(text) ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

QString JoinArgument(const QString& argument) {
  static const QRegularExpression switchForm(QStringLiteral("^/([^\\x00-\\x20/=:+\\-\"]+)(?:([=:])(.*)|([+-]))?$"),
                                             QRegularExpression::DotMatchesEverythingOption);
  const auto match = switchForm.match(argument);
  // On this system "/tmp" is a folder before it is a switch.
  if (!match.hasMatch() || QFileInfo::exists(argument)) return QuoteArgument(argument);
  QString text = QLatin1Char('/') + match.captured(1);
  if (match.hasCaptured(4)) return text + match.captured(4);
  if (match.hasCaptured(2)) {
    const QString value = match.captured(3);
    text += match.captured(2);
    if (!value.isEmpty()) text += QuoteArgument(value);
  }
  return text;
}

QStringList ProcessArguments() {
  if (QCoreApplication::instance()) return QCoreApplication::arguments();
  QFile file(QStringLiteral("/proc/self/cmdline"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  if (bytes.endsWith('\0')) bytes.chop(1);
  QStringList arguments;
  for (const QByteArray& part : bytes.split('\0')) arguments.append(QString::fromLocal8Bit(part));
  return arguments;
}

}  // namespace

QString JoinCommandLine(const QStringList& arguments) {
  QStringList parts;
  for (const QString& argument : arguments) parts.append(JoinArgument(argument));
  return parts.join(QLatin1Char(' '));
}

QString CommandLineTail(const QString& fullCommandLine) {
  if (fullCommandLine.startsWith(QLatin1Char('"'))) {
    const qsizetype close = fullCommandLine.indexOf(QLatin1Char('"'), 1);
    return close < 0 ? QString() : fullCommandLine.mid(close + 1);
  }
  const qsizetype blank = fullCommandLine.indexOf(QLatin1Char(' '));
  return blank < 0 ? QString() : fullCommandLine.mid(blank + 1);
}

QString CommandLineText() {
  const QStringList arguments = ProcessArguments();
  const QString program = arguments.isEmpty() ? QString::fromStdString(ProgramFile()) : arguments.first();
  return QLatin1Char('"') + QString(program).remove(QLatin1Char('"')) + QLatin1Char('"') + QLatin1Char(' ') +
         JoinCommandLine(arguments.mid(1));
}

TCommandLineParser& ProgramCommandLine() {
  static TCommandLineParser parser(CommandLineTail(CommandLineText()));
  return parser;
}

}  // namespace tessel
