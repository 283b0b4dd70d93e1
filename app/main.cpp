#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/after_first_paint.h"
#include "app/fonts.h"
#include "app/main_form.h"
#include "app/program_windows.h"
#include "app/recent_files.h"
#include "app/save_soon.h"
#include "app/sound_player.h"
#include "app/start_file.h"
#include "app/start_options.h"
#include "app/tessel_application.h"
#include "foundation/date_time.h"
#include "foundation/end_process.h"
#include "foundation/program_folder.h"
#include "foundation/qt/debug_out.h"
#include "foundation/qt/folder_settings.h"
#include "foundation/qt/form_helpers.h"
#include "foundation/qt/key_translation.h"
#include "foundation/qt/prompts.h"
#include "foundation/qt/scrambler.h"
#include "foundation/qt/window_pos.h"
#include "foundation/text_funcs.h"
#include "foundation/version_block.h"
#if TESSEL_SELF_UPDATE
#include "foundation/qt/command_line.h"
#include "update/update_check.h"
#include "update/update_completion.h"
#include "update/update_config.h"
#endif

using namespace tessel;

namespace {

TWindowHooks FoundationHooks(TTesselApplication& app) {
  TWindowHooks hooks;
  hooks.ReadFolder = [](const QString& ident, const QString& def) {
    return ReadFolder(SettingsStore(), "CONFIG", ident, def);
  };
  // Owned by the application, which saves what is pending when it quits.
  auto* saveSoon = new TSaveSoon([] { SettingsStore().Flush(); }, &app);
  hooks.WriteFolder = [saveSoon](const QString& ident, const QString& folder) {
    WriteFolder(SettingsStore(), "CONFIG", ident, folder, TSave::Later);
    saveSoon->Start();
  };
  hooks.ProgramFolder = [] { return QString::fromStdString(ProgramFolder()); };
  hooks.LoadWindowPos = [](QWidget& window) { LoadWindowPos(window); };
  hooks.SaveWindowPos = [](QWidget& window) {
    SaveWindowPos(&window);
    SettingsStore().Flush();
  };
  hooks.UpdateCaption = [](QWidget& window) { UpdateCaption(window); };
  hooks.TranslateKey = [](int& key, Qt::KeyboardModifiers& shift) { TranslateKey(key, shift); };
  hooks.ErrorMessage = [&app](const QString& message) { app.ShowError(message); };
  hooks.ReadRecent = [] { return ReadRecentFiles(SettingsStore()); };
  hooks.WriteRecent = [saveSoon](const QStringList& files) {
    WriteRecentFiles(SettingsStore(), files, TSave::Later);
    saveSoon->Start();
  };
  hooks.SettingsFile = [] { return SettingsStore().FileName(); };
#if TESSEL_SELF_UPDATE
  hooks.CheckUpdate = [] {
    TGUID product;
    if (TryTextToGUID(ProductGUIDText(), product)) CheckUpdate(product, false, false);
  };
#endif
  return hooks;
}

// The version as the title and the about box show it, from the same block.
std::string ShownVersion() {
  try {
    return VersionText(QString::fromStdString(GetFileInfo(ProgramFile()).ProductVersion)).toStdString();
  } catch (const std::exception&) {
    return {};
  }
}

// The window part of the program, from the application to its end. Every
// window, the player and the application itself are gone when it returns.
int RunWindows(int argc, char** argv) {
  PinLocalTimeZone();
  TTesselApplication app(argc, argv);
  InstallWindowFonts();
  InstallKeypadEnterFilter(PromptDepth);
  ReadSnapToDefault();
  const TWindowHooks hooks = FoundationHooks(app);
  std::unique_ptr<TSoundPlayer> player = MakeAudioPlayer();
  TProgramWindows windows(hooks, *player);
  TMainForm& mainForm = windows.MainForm();
  mainForm.show();
  // Nothing the first picture needs: the dialogs' fonts and the self-check of
  // the stored passwords' scrambling.
  CallAfterFirstPaint(mainForm, [] {
    InstallDialogFonts();
    PasswordSelfCheck();
  });
  if (const QStringList files = StartFiles(app.arguments()); !files.isEmpty())
    QTimer::singleShot(0, &mainForm, [&mainForm, files] { mainForm.OpenFiles(files); });
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Answered on the terminal before anything opens a display.
  const TStartOptions options = ReadStartOptions(argc, argv);
  if (options.Help || options.Version) {
    std::fputs((options.Help ? StartHelpText() : StartVersionText(ShownVersion())).c_str(), stdout);
    return 0;
  }
  if (!options.Unknown.empty()) {
    std::fputs(StartUsageError(options.Unknown).c_str(), stderr);
    return 2;
  }
  if (const std::string refusal =
          RootStartRefusal(geteuid() == 0, std::getenv("PKEXEC_UID"), std::getenv("SUDO_UID"), argc, argv);
      !refusal.empty()) {
    std::fprintf(stderr, "tessel: %s\n", refusal.c_str());
    return 1;
  }
  if (options.Debug) EnableDebugOutput();
#if TESSEL_SELF_UPDATE
  // Before any window, after the command line's parser: a process that an
  // update started installs it here and ends.
  ProgramCommandLine();
  switch (CompleteUpdate(ProgramStartFacts())) {
    case TCompletion::Ended:
      return 0;
    case TCompletion::Failed:
      return 1;
    case TCompletion::StartGoesOn:
      break;
  }
#endif
  const int code = RunWindows(argc, argv);
  // The store's own end would try once more to save what a failed save left
  // unsaved; EndProcess runs no such end.
  SettingsStore().Flush();
  EndProcess(code);
}
