#pragma once

#include "foundation/qt/lookup.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tessel {

// Splits a command line into positional parameters, on/off switches and
// switches with values: /NAME, /NAME+, /NAME-, /NAME=VALUE, /NAME:VALUE, with
// double quotes grouping blanks. Switch names are kept upper-cased; the switch
// tables grow with every parse, only the positional parameters are rebuilt.
class TCommandLineParser {
 public:
  // Stored for a switch written without a value (/NAME followed by a blank).
  static QString NoValue() { return QString(QChar(1)); }

  explicit TCommandLineParser(const QString& commandLine);

  void Parse(const QString& commandLine);
  // Letters whose value follows them directly (/Dvalue); parses again.
  void SingleCharParm(QChar letter);

  const QString& Tail() const { return CmdLine; }
  int ParamCount() const { return int(Parms.size()) - 1; }
  // Index 0 is the running program's path, 1 and up the positional parameters.
  QString ParamStr(int index, const QString& def = {}) const;
  // The value of a switch; it may be NoValue().
  QString ParamStr(const QString& name, const QString& def) const;
  // As above, but Empty stands in for NoValue().
  QString ParamStr(const QString& name, const QString& def, const QString& empty) const;
  bool Switch(const QString& name, bool def = false) const;
  // Names of the on/off switches, and of the switches that carry a value.
  const QStringList& Switches();
  const QStringList& Params();
  // The items of the last parse in the order written, each as one program
  // argument: a positional parameter as it is, a switch as /NAME, /NAME+ or
  // /NAME-, a switch with a value as /NAME=VALUE (with the ":" when it was
  // written so). Names are upper-cased, as the tables hold them; what the
  // tables drop (an empty name or value) is dropped here too.
  const QStringList& Arguments() const { return Items; }
  // Arguments() without the switches of these names (any letter case), each
  // dropped whole with its value: a positional parameter is never touched,
  // whatever text it holds.
  QStringList ArgumentsWithout(const QStringList& switchNames) const;

  QString GetIndexParm(int index) const { return ParamStr(index, QString()); }
  QString GetNameParm(const QString& name) const { return ParamStr(name, QString()); }

 private:
  struct TScan;
  void StoreBoolean(const QString& name, bool on);
  void StoreValue(const QString& name, const QString& value);

  QString SingleCharParms;
  QString CmdLine;
  std::unique_ptr<TLookup<bool>> BooleanSwitches;
  std::unique_ptr<TLookup<QString>> ValueSwitches;
  QStringList SwitchNames;
  QStringList Parms;
  QStringList Items;
  QStringList ItemSwitchNames;  // beside each item: its switch name, or empty
};

// Joins arguments into one command-line text that TCommandLineParser splits
// back into the same items. An argument of the form /NAME, /NAME+, /NAME-,
// /NAME=VALUE or /NAME:VALUE that names no existing file is written as a
// switch (its value quoted where needed); every other argument that holds a
// blank, a "/", or is empty, is quoted. A double quote inside an argument
// cannot be written in this syntax and is dropped.
QString JoinCommandLine(const QStringList& arguments);

// The text after the program path of a full command line: past the closing
// quote when it starts with one, else past the first blank, else empty.
QString CommandLineTail(const QString& fullCommandLine);

// This process's command line as one text: the program path in double quotes,
// a blank, and the arguments after it joined by JoinCommandLine.
QString CommandLineText();

// The parser of this process's own arguments, built on first use.
TCommandLineParser& ProgramCommandLine();

}  // namespace tessel
