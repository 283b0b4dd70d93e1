#include "update/update_completion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
#include "update/release_signature_file.h"
#include "update/update_config.h"
#include "update/update_elevated_staging.h"
#include "update/update_kill_tree.h"
#include "update/update_move_tree.h"
#include "update/spawn.h"
#include "update/spawn_unelevated.h"
#include "update/type_name.h"
#include "update/update_log.h"
#include "update/zip_errors.h"
#include "update/zip_extract.h"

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
void RestartInstalled(TStart& s, bool elevated) {
  if (RemoveSwitch(s.CmdLine, "/AUTOUPDATE")) WriteLog("AUTOUPDATE detected");
  RemoveSwitch(s.CmdLine, "/STAGING");
  WriteLog("Executing " + Quoted(s.Target) + "," + Quoted(s.CmdLine.trimmed()));
  bool started = false;
  errno = 0;
  if (elevated || s.CmdLine.contains(" /ELEVATED")) {
    s.CmdLine.remove(" /ELEVATED");
    WriteLog("Running " + Quoted(s.Target) + " " + s.CmdLine.trimmed().toStdString() + " as Unelevated");
    try {
      started = RunUnelevated(QString::fromStdString(s.Target), s.CmdLine.trimmed());
    } catch (const std::exception& e) {
      WriteLog(std::string("Exception ") + ExceptionClassName(e) + ": " + e.what());
    }
  } else {
    started = ShellExec(QString::fromStdString(s.Target), s.CmdLine.trimmed());
  }
  const int error = errno;
  if (started)
    WriteLog("Terminating 2");
  else
    WriteLog(error != 0 ? "Failed: " + CodeText(error, ": ") : std::string("Failed!"));
}

// The staged program in a folder the user cannot write: the installed,
// root-owned program does the move as root, and this process waits for it.
// pkexec ends with the elevated program's exit code, or 126 and 127 when the
// user was not let through.
TCompletion AskForElevation(TStart& s) {
  const QString params =
      s.CmdLine + " /STAGING=" + QString::fromStdString(Quoted(WithoutDelimiter(s.Staging))) + " /ELEVATED";
  WriteLog("Executing " + Quoted(s.Target) + " " + s.CmdLine.toStdString() + " as administrator");
  std::promise<int> ended;
  auto exitCode = ended.get_future();
  TProcessHandle handle = 0;
  const bool started = ShellExec("runas", QString::fromStdString(s.Target), params, false, handle, nullptr, nullptr,
                                 [&ended](QObject*, const TSpawnArgs& args) {
                                   if (args.Action == saEnded) ended.set_value(args.ExitCode);
                                 });
  if (!started) {
    WriteLog("  Failed: " + CodeText(errno, ": "));
    return TCompletion::StartGoesOn;
  }
  const int code = exitCode.get();
  if (code == 0) {
    // Root installed from its own copy, so the user's staged tree was never
    // moved out; a normal start removes only the program's copy of it.
    WriteLog("KILLTREE " + Quoted(WithoutDelimiter(s.Staging)));
    KillTree(s.Staging, false);
    DeleteLogged(SignedReleaseFile(s.Staging));
    return TCompletion::Ended;
  }
  WriteLog("Elevated installation ended with exit code " + std::to_string(code));
  return TCompletion::StartGoesOn;
}

// Root's part: only the installed program itself, and only from a signed
// download that root has copied and checked again.
TCompletion CompleteElevated(TStart& s, const TStartFacts& facts) {
  if (!SamePath(s.Target, s.Source)) {
    WriteLog("Refused: the elevated program is not " + Quoted(s.Target));
    return TCompletion::Failed;
  }
  std::string why;
  TElevatedStaging staging;
  if (!staging.Prepare(s.Staging, ExtractName(s.Source), facts.VerifyRelease, facts.Unpack, why)) {
    WriteLog("Refused: " + why);
    return TCompletion::Failed;
  }
  const std::string targetDir = ExtractFolder(s.Target);
  WriteLog("Moving " + Quoted(WithoutDelimiter(staging.Tree())) + " -> " + Quoted(WithoutDelimiter(targetDir)));
  if (!MoveTree(staging.Tree(), targetDir)) {
    WriteLog("Move failed: " + CodeText(errno, " "));
    return TCompletion::Failed;
  }
  RestartInstalled(s, true);
  return TCompletion::Ended;
}

TCompletion Complete(TStart& s, const TStartFacts& facts) {
  if (s.Target.empty()) {
    Cleanup(s.Tmp);
    return TCompletion::StartGoesOn;
  }
  if (FolderExists(s.Target)) s.Target = IncludeTrailingDelimiter(s.Target) + ExtractName(s.Source);
  const bool elevated = facts.Administrator && s.CmdLine.contains(" /ELEVATED") &&
                        !TCommandLineParser(s.CmdLine).ParamStr("STAGING", {}).isEmpty();
  if (elevated) return CompleteElevated(s, facts);
  if (FileExists(s.Tmp) && !SamePath(s.Tmp, s.Source) && SameContent(s.Tmp, s.Source)) {
    Cleanup(s.Tmp);
    return TCompletion::StartGoesOn;
  }
  const std::string targetDir = ExtractFolder(s.Target);
  if (!IsFolderWritable(targetDir) && !facts.Administrator) return AskForElevation(s);
  WriteLog("Moving " + Quoted(WithoutDelimiter(s.Staging)) + " -> " + Quoted(WithoutDelimiter(targetDir)));
  if (MoveTree(s.Staging, targetDir)) {
    RestartInstalled(s, false);
    return TCompletion::Ended;
  }
  WriteLog("Move failed: " + CodeText(errno, " "));
  WriteLog("KILLTREE " + Quoted(WithoutDelimiter(s.Staging)));
  KillTree(s.Staging, true);
  return TCompletion::StartGoesOn;
}

}  // namespace

bool RemoveSwitch(QString& commandLine, const QString& name) {
  const qsizetype p = commandLine.toUpper().indexOf(name.toUpper());
  if (p < 0) return false;
  commandLine.remove(p, name.size());
  if (p < commandLine.size() && (commandLine[p] == ':' || commandLine[p] == '=')) commandLine.remove(p, 1);
  if (p < commandLine.size() && commandLine[p] == '"') {
    const qsizetype close = commandLine.indexOf('"', p + 1);
    commandLine.remove(p, close < 0 ? commandLine.size() - p : close - p + 1);
  } else {
    const qsizetype blank = commandLine.indexOf(' ', p);
    commandLine.remove(p, blank < 0 ? commandLine.size() - p : blank - p);
  }
  return true;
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
  facts.VerifyRelease = [](const std::string& release, const std::string& plain, std::string& why) {
    const TSignatureCheck check = CopyReleaseContent(release, plain, TrustedUpdateKey());
    why = "\"" + release + "\" failed the signature check: " + check.Reason;
    return bool(check);
  };
  facts.Unpack = [](const std::string& zip, const std::string& folder, std::string& why) {
    try {
      TestZipFile(zip);
      ExtractZipFile(zip, folder);
      return true;
    } catch (const EZipError& e) {
      why = e.what();
      return false;
    }
  };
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
    // The elevated process runs as root, whose own folders are not the
    // user's: the staging folder comes with the command line.
    const QString staging = parser.ParamStr("STAGING", {});
    s.Staging =
        facts.Administrator && !staging.isEmpty() ? IncludeTrailingDelimiter(staging.toStdString()) : StagingFolder();
    s.Tmp = s.Staging.empty() ? std::string() : s.Staging + ExtractName(s.Source);
    WriteLog("TMP=" + Quoted(s.Tmp));
    WriteLog("Source=" + Quoted(s.Source));
    WriteLog("Target=" + Quoted(s.Target));
    return Complete(s, facts);
  } catch (const std::exception& e) {
    WriteLog(std::string("Exception ") + ExceptionClassName(e) + ": " + e.what());
    return facts.Administrator ? TCompletion::Failed : TCompletion::StartGoesOn;
  }
}

}  // namespace tessel
