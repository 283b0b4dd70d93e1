#include "update/update_check.h"

#include <QCoreApplication>
#include <QThread>

#include <sstream>

#include "foundation/file_funcs.h"
#include "foundation/qt/command_line.h"
#include "foundation/qt/prompts.h"
#include "foundation/qt/settings_store.h"
#include "foundation/version_block.h"
#include "update/http_errors.h"
#include "json/json_document.h"
#include "process/process_info.h"
#include "json/type_name.h"
#include "update/update_config.h"
#include "update/update_download.h"
#include "update/update_log.h"
#include "update/update_version.h"

namespace tessel {

namespace {

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

// The log holds a question on one line: each line break becomes a blank.
std::string OneLine(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\r");
  for (char& c : text)
    if (c == '\r') c = ' ';
  return text;
}

// A prompt shows plain line breaks.
QString ForDisplay(const std::string& text) { return QString::fromStdString(text).replace("\r\n", "\n"); }

TDateTime FileDateOrZero(const std::string& name) {
  try {
    return FileExists(name) ? FileDate(name) : 0;
  } catch (...) {
    return 0;
  }
}

struct TOffer {
  bool Wanted = false;
  std::string Latest, Current;
  TDateTime LastUpdate = 0, ProgramDate = 0;
};

std::string Question(const TOffer& offer, uint32_t size) {
  std::string q = "New version " + offer.Latest + " was released on " + DisplayDate(offer.LastUpdate) +
                  ".\r\n\r\n(You're currently running v" + offer.Current + " from " + DisplayDate(offer.ProgramDate) +
                  ")\r\n\r\nDownload & Install";
  if (size != 0) q += " (" + SizeText(2, 1024, size) + ")";
  return q;
}

}  // namespace

std::string QueryAddress(const TGUID& productID) { return UpdateServer() + "Query.asp?ID=" + GUIDText(productID); }

TUpdateCheckHooks DefaultUpdateCheckHooks() {
  TUpdateCheckHooks hooks;
  hooks.AskYesDefault = [](const QString& q) { return ConfirmYes(q); };
  hooks.AskNoDefault = [](const QString& q) { return ConfirmNo(q); };
  hooks.ErrorBox = [](const QString& message) { ErrorMessage(message); };
  hooks.ReadIgnoredVersion = [] { return SettingsStore().ReadString("AutoUpdate", "IgnoreVersion", {}); };
  hooks.WriteIgnoredVersion = [](const QString& version) {
    SettingsStore().WriteString("AutoUpdate", "IgnoreVersion", version);
  };
  hooks.DebuggerAttached = [] { return IsDebuggerPresent(); };
  hooks.ProgramPath = [] { return ProgramCommandLine().ParamStr(0).toStdString(); };
  hooks.ShowError = [](const std::exception& e) { ErrorMessage(QString::fromStdString(e.what())); };
  hooks.Update = [](const TGUID& id, const std::string& path, THTTPClient& http, uint32_t size) {
    return Update(id, path, http, DefaultUpdateDownloadHooks(), size);
  };
  return hooks;
}

TUpdateCheck::TUpdateCheck(TUpdateCheckHooks hooks, QObject* parent) : QObject(parent), Hooks(std::move(hooks)) {
  HTTP.CAFile = UpdateCAFile();
  HTTP.OnProgress = [this](uint64_t, std::optional<uint64_t>) { return !Stopping.load(); };
}

TUpdateCheck::~TUpdateCheck() {
  Stopping = true;
  if (Worker) {
    Worker->wait();
    delete Worker.data();
  }
}

void TUpdateCheck::Start(const TGUID& productID, bool forceCheck, bool silent) {
  ProductID = productID;
  ForceCheck = forceCheck;
  Silent = silent;
  WriteLog("CheckUpdate(" + Quoted(GUIDText(productID)) + ")");
  Address = QueryAddress(productID);
  Worker = QThread::create([this] {
    std::ostringstream body;
    try {
      HTTP.Get(Address, body);
      Body = body.str();
    } catch (const EHTTPError& e) {
      Failure = std::string("Exception ") + e.ClassName() + ": " + e.what();
    } catch (const std::exception& e) {
      Failure = "Exception " + ExceptionClassName(e) + ": " + e.what();
    }
  });
  connect(Worker, &QThread::finished, this, &TUpdateCheck::Answered, Qt::QueuedConnection);
  Worker->start();
}

void TUpdateCheck::Answered() {
  delete Worker.data();
  if (!Failure.empty()) {
    WriteLog(Failure + " when downloading " + Quoted(Address));
    Body.clear();
  }
  if (Body.empty()) return Finish(TCheckOutcome::NoAnswer);
  // An event handler must not let an exception into Qt's event loop.
  TCheckOutcome outcome = TCheckOutcome::Error;
  try {
    outcome = Decide(Body);
  } catch (const std::exception& e) {
    Hooks.ShowError(e);
  }
  Finish(outcome);
}

TCheckOutcome TUpdateCheck::Decide(const std::string& answer) {
  std::unique_ptr<TJSON> json;
  try {
    std::istringstream stream(answer);
    json = std::make_unique<TJSON>(stream, TJSONEncoding::None);
  } catch (...) {
    return TCheckOutcome::NotJSON;
  }
  const std::string programPath = Hooks.ProgramPath();
  TOffer offer;
  if (!json->TryGetDateTime("LastUpdate", offer.LastUpdate)) {
    WriteLog("Unable to read LastUpdate field");
    return TCheckOutcome::NoLastUpdate;
  }
  WriteLog("LastUpdate = " + UpdateTimestamp(offer.LastUpdate));
  offer.ProgramDate = FileDateOrZero(programPath);
  TJSONElement* fileInfo = nullptr;
  if (!json->TryGetElement("FileInfo", fileInfo)) {
    WriteLog("Unable to read FileInfo Element");
    WriteLog("EXE TimeStamp: " + UpdateTimestamp(offer.ProgramDate));
    offer.Wanted = !(offer.ProgramDate >= offer.LastUpdate);
  } else if (!fileInfo->TryGetString("ProductVersion", offer.Latest)) {
    WriteLog("Unable to read ProductVersion field from FileInfo Element");
  } else {
    offer.Current = GetFileInfo(programPath).ProductVersion;
    WriteLog("LatestVersion = " + Quoted(offer.Latest) + ", CurrentCersion=" + Quoted(offer.Current));
    const double current = VersionNumber(offer.Current), latest = VersionNumber(offer.Latest);
    if (current < latest)
      offer.Wanted = true;
    else if (current == latest && Hooks.DebuggerAttached())
      offer.Wanted = Hooks.AskYesDefault(
          QString::fromStdString("Update Current v" + offer.Current + " despite the same version online?"));
    const std::string ignored = ForceCheck ? std::string() : Hooks.ReadIgnoredVersion().toStdString();
    if (!ignored.empty()) WriteLog("IgnoredVersion=" + Quoted(ignored));
    offer.Wanted = offer.Wanted && ignored != offer.Latest;
  }
  if (!offer.Wanted) {
    WriteLog("Not updating");
    return TCheckOutcome::NotUpdating;
  }
  uint32_t size = 0;
  if (!json->TryGetWord("DownloadSize", size)) size = 0;
  const std::string question = Question(offer, size);
  WriteLog(OneLine(question));
  if (Silent || Hooks.AskYesDefault(ForDisplay(question + "?"))) {
    switch (Hooks.Update(ProductID, programPath, HTTP, size)) {
      case TUpdateResult::Started:
        return TCheckOutcome::Updated;
      case TUpdateResult::Cancelled:
        return TCheckOutcome::Cancelled;
      case TUpdateResult::Failed:
        break;
    }
    Hooks.ErrorBox("Unable to update!");
    return TCheckOutcome::Failed;
  }
  if (Hooks.AskNoDefault("Ignore this version?")) Hooks.WriteIgnoredVersion(QString::fromStdString(offer.Latest));
  return TCheckOutcome::Declined;
}

void TUpdateCheck::Finish(TCheckOutcome outcome) {
  vOutcome = outcome;
  emit Finished();
}

TUpdateCheck* CheckUpdate(const TGUID& productID, bool forceCheck, bool silent) {
  auto* check = new TUpdateCheck(DefaultUpdateCheckHooks(), QCoreApplication::instance());
  QObject::connect(check, &TUpdateCheck::Finished, check, &QObject::deleteLater);
  check->Start(productID, forceCheck, silent);
  return check;
}

}  // namespace tessel
