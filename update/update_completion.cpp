#include "update/update_completion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>

#include "foundation/delete_tree.h"
#include "foundation/file_copy.h"
#include "foundation/file_funcs.h"
#include "foundation/path_funcs.h"
#include "foundation/program_folder.h"
#include "foundation/qt/command_line.h"
#include "foundation/temp_folder.h"
#include "update/build_constants.h"
#include "update/release_signature_file.h"
#include "update/update_config.h"
#include "update/update_handover.h"
#include "update/update_kill_tree.h"
#include "update/update_move_tree.h"
#include "process/spawn.h"
#include "json/type_name.h"
#include "update/update_log.h"
#include "update/update_switches.h"

namespace tessel {

namespace {

std::string Quoted(const std::string& text) { return '"' + text + '"'; }
std::string Quoted(const QString& text) { return Quoted(text.toStdString()); }

// errno as eight upper-case hex digits, the separator, and the system's text.
std::string CodeText(int error, const char* separator) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", unsigned(error));
  return std::string(hex) + separator + std::strerror(error);
}

// The command line without the program path at its start, when it is there.
QString WithoutProgramPath(QString cmdLine, const std::string& source) {
  QString first;
  if (cmdLine.startsWith('"')) {
    const qsizetype close = cmdLine.indexOf('"', 1);
    if (close >= 0) first = cmdLine.left(close + 1);
  } else if (const qsizetype blank = cmdLine.indexOf(' '); blank >= 0) {
    first = cmdLine.left(blank + 1).trimmed();
  }
  const QString candidate = first.startsWith('"') ? first.mid(1, first.size() - 2) : first;
  if (!first.isEmpty() && SamePath(candidate.toStdString(), source)) cmdLine.remove(0, first.size());
  return cmdLine;
}

std::string WithoutDelimiter(const std::string& folder) { return ExcludeTrailingDelimiter(folder); }

bool SameContent(const std::string& a, const std::string& b) {
  try {
    return SameFileContent(a, b);
  } catch (...) {
    return false;
  }
}

struct TStart {
  QString CmdLine;
  std::string Source, Target, Staging, Tmp;
};

// Starts the installed program again with the user's parameters, without the
// update's own switches, and says how that went.
void RestartInstalled(TStart& s) {
  bool hadSwitch = false;
  const QString params = WithoutUpdateSwitches(s.CmdLine, &hadSwitch);
  if (hadSwitch) WriteLog("AUTOUPDATE detected");
  WriteLog("Executing " + Quoted(s.Target) + "," + Quoted(params));
  errno = 0;
  const bool started = ShellExec(QString::fromStdString(s.Target), params);
  const int error = errno;
  if (started)
    WriteLog("Terminating 2");
  else
    WriteLog(error != 0 ? "Failed: " + CodeText(error, ": ") : std::string("Failed!"));
}

// The install helper as pkexec would run it: the real path, which pkexec
// compares with the polkit action's, beside the installed program.
std::string InstallHelperFor(const std::string& target) {
  const std::string helper = ExtractFolder(target) + std::string(build::HelperFromProgram);
  char real[PATH_MAX + 1];
  return ::realpath(helper.c_str(), real) ? std::string(real) : std::string();
}

// The helper takes the signed download from the place that follows from the
// user's id; where this process keeps it elsewhere (another runtime folder),
// a copy goes there. Empty when there is no such place.
std::string HandOver(const std::string& kept) {
  const std::string base = HandOverBase(getuid());
  if (base.empty()) return {};
  const std::string place = HandOverReleaseFile(base);
  if (SamePath(place, kept)) return place;
  if (!MakePrivateFolder(ExtractFolder(place)) || !RemoveFile(place) || !CopyFileTo(kept, place, true)) return {};
  return place;
}

// The staged program where the installation is root's: the install helper,
// as root through pkexec, installs the signed download this user's program
// kept; this process waits for it and then starts the new program itself, as
// the user. pkexec ends with the helper's exit code, or 126 and 127 when the
// user was not let through.
TCompletion AskForElevation(TStart& s) {
  const std::string kept = SignedReleaseFile(s.Staging);
  const TSignatureCheck check = VerifyReleaseFile(kept, TrustedUpdateKey());
  const std::string helper = InstallHelperFor(s.Target);
  if (!check || helper.empty()) {
    WriteLog(!check ? Quoted(kept) + " failed the signature check: " + check.Reason
                    : "No install helper beside " + Quoted(s.Target));
    return TCompletion::StartGoesOn;
  }
  const std::string handOver = HandOver(kept);
  if (handOver.empty()) {
    WriteLog("No place to hand the download over for " + Quoted(helper));
    return TCompletion::StartGoesOn;
  }
  WriteLog("Executing " + Quoted(helper) + " " + check.Version + " as administrator");
  std::promise<int> ended;
  auto exitCode = ended.get_future();
  TProcessHandle handle = 0;
  const bool started = ShellExec("runas", QString::fromStdString(helper), QString::fromStdString(check.Version),
                                 false, handle, nullptr, nullptr, [&ended](QObject*, const TSpawnArgs& args) {
                                   if (args.Action == saEnded) ended.set_value(args.ExitCode);
                                 });
  const int code = started ? exitCode.get() : -1;
  if (!started) WriteLog("  Failed: " + CodeText(errno, ": "));
  if (!SamePath(handOver, kept)) DeleteLogged(handOver);
  if (code != 0) {
    if (started) WriteLog("Elevated installation ended with exit code " + std::to_string(code));
    return TCompletion::StartGoesOn;
  }
  // The helper installed from its own copy, so the user's staged tree was
  // never moved out: it goes, the running staged file with it.
  WriteLog("KILLTREE " + Quoted(WithoutDelimiter(s.Staging)));
  KillTree(s.Staging, false);
  DeleteLogged(kept);
  RestartInstalled(s);
  return TCompletion::Ended;
}

TCompletion Complete(TStart& s, const TStartFacts& facts) {
  if (s.Target.empty()) {
    Cleanup(s.Tmp);
    return TCompletion::StartGoesOn;
  }
  if (facts.ForAnotherUser) {
    WriteLog("Refused: root on behalf of another user takes no update switch");
    return TCompletion::Failed;
  }
  if (FolderExists(s.Target)) s.Target = IncludeTrailingDelimiter(s.Target) + ExtractName(s.Source);
  if (FileExists(s.Tmp) && !SamePath(s.Tmp, s.Source) && SameContent(s.Tmp, s.Source)) {
    Cleanup(s.Tmp);
    return TCompletion::StartGoesOn;
  }
  const std::string targetDir = ExtractFolder(s.Target);
  if (!IsFolderWritable(targetDir) && !facts.Administrator) return AskForElevation(s);
  WriteLog("Moving " + Quoted(WithoutDelimiter(s.Staging)) + " -> " + Quoted(WithoutDelimiter(targetDir)));
  if (MoveTree(s.Staging, targetDir)) {
    RestartInstalled(s);
    return TCompletion::Ended;
  }
  WriteLog("Move failed: " + CodeText(errno, " "));
  WriteLog("KILLTREE " + Quoted(WithoutDelimiter(s.Staging)));
  KillTree(s.Staging, true);
  return TCompletion::StartGoesOn;
}

}  // namespace

QString WithoutUpdateSwitches(const QString& commandLine, bool* hadAutoUpdate) {
  const TCommandLineParser parser(commandLine);
  QStringList names;
  for (const std::string_view name : UpdateSwitchNames)
    names << QString::fromLatin1(name.data(), qsizetype(name.size()));
  const QStringList kept = parser.ArgumentsWithout(names);
  if (hadAutoUpdate) *hadAutoUpdate = parser.ArgumentsWithout({"AUTOUPDATE"}).size() != parser.Arguments().size();
  return JoinCommandLine(kept);
}

void Cleanup(const std::string& tmp) {
  bool deleted = !FileExists(tmp) || DeleteLogged(tmp);
  const std::string release = SignedReleaseFile(ExtractFolder(tmp));
  if (!release.empty() && FileExists(release)) deleted = DeleteLogged(release) && deleted;
  const std::string log = LogFileName();
  if (deleted && !IsDeveloperMachine() && !log.empty() && FileExists(log)) RemoveFile(log);
}

TStartFacts ProgramStartFacts() {
  TStartFacts facts;
  facts.CommandLine = CommandLineText();
  facts.Source = ProgramFile();
  facts.Administrator = geteuid() == 0;
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  facts.ForAnotherUser = facts.Administrator && (set("PKEXEC_UID") || set("SUDO_UID"));
  return facts;
}

TCompletion CompleteUpdate(const TStartFacts& facts) {
  try {
    WriteLog("INITIALIZATION");
    TStart s;
    s.CmdLine = WithoutProgramPath(facts.CommandLine, facts.Source);
    s.Source = facts.Source;
    TCommandLineParser parser(s.CmdLine);
    s.Target = parser.ParamStr("AUTOUPDATE", {}).trimmed().toStdString();
    s.Staging = StagingFolder();
    s.Tmp = s.Staging.empty() ? std::string() : s.Staging + ExtractName(s.Source);
    WriteLog("TMP=" + Quoted(s.Tmp));
    WriteLog("Source=" + Quoted(s.Source));
    WriteLog("Target=" + Quoted(s.Target));
    return Complete(s, facts);
  } catch (const std::exception& e) {
    WriteLog(std::string("Exception ") + ExceptionClassName(e) + ": " + e.what());
    return facts.ForAnotherUser ? TCompletion::Failed : TCompletion::StartGoesOn;
  }
}

}  // namespace tessel
