#pragma once
// The services the windows take from outside: settings, window placement,
// the caption, key translation and the error box. main() fills them with the
// foundation pieces; tests fill them with their own.

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QWidget;

namespace tessel {

struct TWindowHooks {
  // Folder settings of the section "CONFIG", e.g. "LoadDir", with a default.
  std::function<QString(const QString& ident, const QString& defaultFolder)> ReadFolder;
  std::function<void(const QString& ident, const QString& folder)> WriteFolder;
  // The running program's folder with a trailing "/".
  std::function<QString()> ProgramFolder;
  std::function<void(QWidget& window)> LoadWindowPos;
  std::function<void(QWidget& window)> SaveWindowPos;
  std::function<void(QWidget& window)> UpdateCaption;
  // May change a key code (Windows virtual-key numbers) and its modifiers.
  std::function<void(int& key, Qt::KeyboardModifiers& shift)> TranslateKey;
  std::function<void(const QString& message)> ErrorMessage;
  // The recent files, newest first, as the settings store keeps them.
  std::function<QStringList()> ReadRecent;
  std::function<void(const QStringList& files)> WriteRecent;
  // The file the settings live in, for the about box.
  std::function<QString()> SettingsFile;
  // Run on the main window's first activation, once: the update check.
  std::function<void()> CheckUpdate;
};

// Safe defaults: folders fall back to their default, nothing is stored, errors
// go to the error prompt.
TWindowHooks PlainHooks();

}  // namespace tessel
