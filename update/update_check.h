#pragma once
// Once a run, the program asks its update server whether a newer release
// exists, offers it, and hands over to the download.
//
// The question to the server goes out on a worker thread, so the window goes
// on painting while the server answers (20 s at most); reading the answer, the
// questions to the user, the settings and the download all happen on the GUI
// thread, as events of its loop.

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "foundation/text_funcs.h"
#include "update/http_client.h"
#include "update/update_download.h"

class QThread;

namespace tessel {

// What the check needs of the desktop; the program's defaults use the
// foundation's prompts and settings store, tests answer for the user.
struct TUpdateCheckHooks {
  std::function<bool(const QString& question)> AskYesDefault;  // Yes is the default button
  std::function<bool(const QString& question)> AskNoDefault;   // No is the default button
  std::function<void(const QString& message)> ErrorBox;
  std::function<QString()> ReadIgnoredVersion;
  std::function<void(const QString& version)> WriteIgnoredVersion;
  std::function<bool()> DebuggerAttached;
  // The running program's full path (the command line's entry 0).
  std::function<std::string()> ProgramPath;
  // An error the check does not handle itself (the program's version cannot
  // be read, a DownloadSize with a fraction, the download's transport): the
  // application's error box.
  std::function<void(const std::exception& e)> ShowError;
  // Downloads and starts the release (update_download.h); it does not return
  // when it succeeds. Size is the answer's DownloadSize, 0 when unknown.
  std::function<TUpdateResult(const TGUID& productID, const std::string& programPath, THTTPClient& http, uint32_t size)>
      Update;
};

TUpdateCheckHooks DefaultUpdateCheckHooks();

// The outcome, for the log's reader and the tests.
enum class TCheckOutcome {
  Running,
  NoAnswer,      // the GET failed or brought nothing: the check ends quietly
  NotJSON,       // an answer that is no JSON object or array
  NoLastUpdate,  // "Unable to read LastUpdate field"
  NotUpdating,   // no newer release, or the user's ignored one
  Declined,      // the user said no
  Failed,        // the user said yes and the update failed: "Unable to update!"
  Cancelled,     // the user said yes, then stopped the download
  Updated,       // the release was started (only where Update may return after that: tests)
  Error,         // an error reached ShowError
};

class TUpdateCheck : public QObject {
  Q_OBJECT

 public:
  TUpdateCheck(TUpdateCheckHooks hooks, QObject* parent = nullptr);
  // Stops a question still on its way to the server and waits for its thread.
  ~TUpdateCheck() override;

  // Asks the server; the rest follows when the answer is there. ForceCheck
  // disregards the ignored version; Silent takes yes for the answer.
  void Start(const TGUID& productID, bool forceCheck, bool silent);

  TCheckOutcome Outcome() const { return vOutcome; }

 signals:
  void Finished();

 private:
  void Answered();
  TCheckOutcome Decide(const std::string& answer);
  void Finish(TCheckOutcome outcome);

  TUpdateCheckHooks Hooks;
  THTTPClient HTTP;
  TGUID ProductID;
  bool ForceCheck = false, Silent = false;
  std::string Address;
  // Written by the worker thread until it ends; read after its end only.
  std::string Body;
  std::string Failure;
  std::atomic<bool> Stopping{false};
  QPointer<QThread> Worker;
  TCheckOutcome vOutcome = TCheckOutcome::Running;
};

// The program's check: runs once per call, on the GUI thread's event loop,
// and cleans up after itself. A null result in a build without the self-update.
TUpdateCheck* CheckUpdate(const TGUID& productID, bool forceCheck, bool silent);

// "1.5" as 1.05: see version_number.h. The address the check asks.
std::string QueryAddress(const TGUID& productID);

}  // namespace tessel
