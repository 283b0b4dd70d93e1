#include "app/window_hooks.h"

#include <QCoreApplication>

#include "foundation/qt/prompts.h"

namespace tessel {

TWindowHooks PlainHooks() {
  TWindowHooks hooks;
  hooks.ReadFolder = [](const QString&, const QString& defaultFolder) { return defaultFolder; };
  hooks.WriteFolder = [](const QString&, const QString&) {};
  hooks.ProgramFolder = [] { return QCoreApplication::applicationDirPath() + '/'; };
  hooks.LoadWindowPos = [](QWidget&) {};
  hooks.SaveWindowPos = [](QWidget&) {};
  hooks.UpdateCaption = [](QWidget&) {};
  hooks.TranslateKey = [](int&, Qt::KeyboardModifiers&) {};
  hooks.ErrorMessage = [](const QString& message) { ErrorMessage(message); };
  hooks.ReadRecent = [] { return QStringList(); };
  hooks.WriteRecent = [](const QStringList&) {};
  hooks.SettingsFile = [] { return QString(); };
  return hooks;
}

}  // namespace tessel
