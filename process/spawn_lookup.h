#pragma once
// What a file name given to the launcher names: a program, a document, a web
// address, a folder or nothing, and where programs are found.

#include <QString>

#include <optional>

namespace tessel {

enum class TTargetKind { Missing, Folder, Program, NotExecutable, Document, WebAddress };

struct TTarget {
  TTargetKind Kind = TTargetKind::Missing;
  QString Path;   // absolute for a program; as given otherwise
  int Error = 0;  // the errno a start of it fails with (Missing, Folder, NotExecutable)
};

// A name without "/" is looked for on PATH first, then taken as a file in the
// current folder; other names are paths. A program is a regular file this
// process may execute. A regular file that starts as a program does (ELF or
// "#!") but may not be executed is NotExecutable; every other file, and a
// name that exists nowhere but reads as an address with a scheme
// ("https://…", "mailto:…"), is for the desktop's opener.
TTarget ClassifyTarget(const QString& fileName);

// The first folder on PATH that holds an executable regular file Name.
// Only absolute folders count: an empty or relative entry would make the
// answer depend on the current folder.
std::optional<QString> FindProgram(const QString& name);

// The one argument an opener or a browser is given: a text that starts with
// "-" would be read as an option, so it is passed as the path "./-…".
QString OperandText(const QString& fileName);

// The firefox program on PATH, looked for until found and then remembered for
// the process's life.
std::optional<QString> FirefoxProgram();

}  // namespace tessel
