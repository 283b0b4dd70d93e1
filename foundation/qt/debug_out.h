#pragma once

#include <QLoggingCategory>
#include <QString>

#include <climits>
#include <functional>

namespace tessel {

Q_DECLARE_LOGGING_CATEGORY(lcTesselDebug)

// Receives one piece of debug output; line breaks inside it are CR LF.
using TDebugOutHook = std::function<void(const QString& text)>;

// Replaces the hook (an empty function restores the default, which writes
// each line to standard error under the logging category "tessel.debug",
// off unless logging rules or EnableDebugOutput turn it on).
// Returns the hook that was installed before.
TDebugOutHook SetDebugOutHook(TDebugOutHook hook);

// Turns the debug messages of the category "tessel.debug" on; logging rules
// from the environment (QT_LOGGING_RULES) still win.
void EnableDebugOutput();

// Diagnostics that are not worth a dialog. Line breaks (CR LF, LF) become CR;
// text longer than wrapWidth is sent in pieces cut at blanks; every CR is sent
// as CR LF.
void DebugOut(const QString& message, int wrapWidth = INT_MAX);

}  // namespace tessel
