#pragma once
// Starting programs and documents as the desktop does, with a verb,
// optionally hidden, and optionally watched until they end.
//
// An executable file is started detached with the parameter text split into
// arguments by the command-line rules of TCommandLineParser (Arguments()),
// never through a shell. A document, a web address or the verb "open" goes to
// the desktop's opener, xdg-open. The verb "runas" starts the program through
// pkexec. "XOPEN" opens a web address in Firefox when a firefox program is on
// PATH. Other verbs are not supported (ENOTSUP).
//
// Hide: the program's standard input, output and error are /dev/null, and
// StartMinimizedVariable is set for it. Linux has no window show state that a
// starter can hand to a program (Windows' STARTUPINFO); a program that honours
// the variable starts minimised, any other starts as it always does.
//
// A failure is traced with its "Error XXXXXXXX (message)" text and leaves its
// errno set: a missing file (ENOENT), a folder (EISDIR), a program file that
// may not be executed (EACCES), a name holding a NUL (EINVAL), and whatever
// the exec itself fails with, which comes back from the started process
// although the start is detached.

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace tessel {

enum TSpawnAction { saStarted, saEnded };

// A process handle as callers see it: the process id, 0 for none. A watched
// process stays unreaped, so its id names it, until saEnded.
using TProcessHandle = std::uintptr_t;

struct TSpawnArgs {
  TSpawnAction Action = saStarted;
  QString FileName;
  TProcessHandle Handle = 0;
  int32_t ExitCode = -1;
};

using TSpawnEvent = std::function<void(QObject* sender, const TSpawnArgs& args)>;

// Set to "1" for a program started with Hide, removed for one started shown.
inline constexpr char StartMinimizedVariable[] = "TESSEL_START_MINIMIZED";

// The core form. Event and EndedFlag must not both be given (EAssertionFailed).
// With one of them the started program is a child of this process, watched by
// a TWaitThread, and ProcessHandle receives its id; without, it is detached
// (it outlives this process and never becomes its zombie) and ProcessHandle
// is 0. Verb empty is the default verb.
bool ShellExec(const QString& verb, const QString& fileName, const QString& params, bool hide,
               TProcessHandle& processHandle, std::atomic<bool>* endedFlag, QObject* sender, const TSpawnEvent& event);

// The core form without an ended flag.
bool ShellExec(const QString& verb, const QString& fileName, const QString& params, bool hide = false,
               QObject* sender = nullptr, const TSpawnEvent& event = {});

// The core form with the default verb.
bool ShellExec(const QString& fileName, const QString& params, const TSpawnEvent& event, bool hide,
               std::atomic<bool>* endedFlag, QObject* sender = nullptr);

// The default verb with FileName and Params; but FileName "open" means the
// verb "open" with Params as the file and no parameters.
bool ShellExec(const QString& fileName, const QString& params = {}, const TSpawnEvent& event = {},
               QObject* sender = nullptr, bool hide = false);

}  // namespace tessel
