#include "update/update_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "foundation/delete_tree.h"
#include "foundation/end_process.h"
#include "foundation/file_copy.h"
#include "foundation/file_errors.h"
#include "foundation/file_funcs.h"
#include "foundation/file_handle.h"
#include "foundation/path_funcs.h"
#include "foundation/version_block.h"
#include "foundation/qt/command_line.h"
#include "foundation/qt/progress_prompt.h"
#include "update/http_errors.h"
#include "update/release_signature_file.h"
#include "process/spawn.h"
#include "update/update_config.h"
#include "update/update_folder_entries.h"
#include "update/update_install_helper.h"
#include "update/update_kill_tree.h"
#include "update/update_log.h"
#include "update/update_version.h"
#include "update/zip_errors.h"
#include "update/zip_extract.h"

namespace tessel {

namespace {

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

// errno as eight upper-case hex digits, ": " and the system's text.
std::string CodeText(int error) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", unsigned(error));
  return std::string(hex) + ": " + std::strerror(error);
}

// The body goes straight to the file; a write that fails ends the transfer.
void DownloadInto(THTTPClient& http, const std::string& url, int fd) {
  http.Get(url, [fd](std::span<const uint8_t> bytes) {
    if (!WriteAll(fd, bytes)) throw EWriteError(std::string("Cannot write the download: ") + std::strerror(errno));
  });
}

bool Download(THTTPClient& http, const std::string& url, const std::string& file, const TUpdateDownloadHooks& hooks,
              uint64_t expectedSize) {
  TFileHandle out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out) return false;
  const THTTPProgress before = http.OnProgress;
  http.Limits = DownloadLimits();
  try {
    hooks.ShowProgress(expectedSize, [&](const std::function<bool()>& cancelled) {
      http.OnProgress = [&](uint64_t, std::optional<uint64_t>) { return !cancelled(); };
      DownloadInto(http, url, out.Fd());
    });
  } catch (...) {
    http.OnProgress = before;
    throw;
  }
  http.OnProgress = before;
  return fsync(out.Fd()) == 0;
}

std::string RunningVersion(const std::string& programPath) {
  try {
    return GetFileInfo(programPath).ProductVersion;
  } catch (const std::exception&) {
    return {};
  }
}

// The signed download as received must come from the expected signer. It is
// kept beside the staging folder, where the elevated installer checks it
// again, and the staged copy loses its trailer.
bool CheckSignature(const std::string& d, const std::string& staging, const std::string& programPath) {
  const auto key = TrustedUpdateKey();
  const TSignatureCheck check = VerifyReleaseFile(d, key);
  if (!check) {
    WriteLog(Quoted(d) + " failed the signature check: " + check.Reason);
    return false;
  }
  // The server's word on the version is not signed; the trailer's is. An
  // older genuine release is refused; the same version may be installed
  // again (a developer's forced update).
  const std::string running = RunningVersion(programPath);
  if (VersionNumber(check.Version) < VersionNumber(running)) {
    WriteLog(Quoted(d) + " is version " + check.Version + ", older than the running " + running);
    return false;
  }
  const std::string kept = SignedReleaseFile(staging);
  RemoveFile(kept);
  if (!CopyFileTo(d, kept, true)) {
    WriteLog("Cannot keep the signed download as " + Quoted(kept));
    return false;
  }
  const TSignatureCheck stripped = StripReleaseFile(d, key);
  if (!stripped) WriteLog(Quoted(d) + " failed the signature check: " + stripped.Reason);
  return bool(stripped);
}

// A release carries more than the programs (the per-user install script, the
// desktop files beside it); only the programs are installed, so nothing else
// ever lands in the program's folder, which may be ~/.local/bin.
void KeepOnlyPrograms(const std::string& staging, const std::string& programName) {
  std::vector<TFolderEntry> entries;
  if (!ListFolder(staging, entries)) return;
  for (const TFolderEntry& entry : entries) {
    const bool program = entry.Name == programName ||
                         std::any_of(std::begin(InstalledFileNames), std::end(InstalledFileNames),
                                     [&](const char* name) { return entry.Name == name; });
    if (program) continue;
    if (entry.Folder)
      DeleteTree(staging + entry.Name, true, true);
    else
      DeleteLogged(staging + entry.Name);
  }
}

// A ZIP release is unpacked into the staging folder; the program must be at
// its top.
bool Unzip(std::string& d, const std::string& staging, const std::string& programName) {
  const std::string z = ChangeExtension(d, "ZIP");
  if (!RemoveFile(z) || ::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, z.c_str(), RENAME_NOREPLACE) != 0) {
    WriteLog("  Rename Failed: " + CodeText(errno));
    return false;
  }
  WriteLog("UnZipping");
  try {
    TestZipFile(z);
    ExtractZipFile(z, staging);
  } catch (const EZipError& e) {
    WriteLog(std::string("  ") + e.what());
    RemoveFile(z);
    KillTree(staging, true);
    return false;
  }
  RemoveFile(z);
  KeepOnlyPrograms(staging, programName);
  d = staging + programName;
  if (!FileExists(d)) {
    KillTree(staging, true);
    return false;
  }
  return true;
}

}  // namespace

TUpdateDownloadHooks DefaultUpdateDownloadHooks() {
  TUpdateDownloadHooks hooks;
  hooks.ShowProgress = [](uint64_t expectedSize, const auto& download) {
    TProgressState state;
    state.Total = expectedSize;
    RunWithProgress("Tessel", "Downloading the new version", state,
                    [&] { download([&state] { return state.Cancelled.load(); }); });
  };
  hooks.EndProcess = EndProcess;
  return hooks;
}

std::string DownloadAddress(const TGUID& productID) {
  return UpdateServer() + "Download.asp?ID=" + GUIDText(productID);
}

QString StagedParameters(const QString& commandLine, const std::string& programPath) {
  return CommandLineTail(commandLine).trimmed() + " /AUTOUPDATE=\"" + QString::fromStdString(programPath) + '"';
}

TUpdateResult Update(const TGUID& productID, const std::string& programPath, THTTPClient& http,
                     const TUpdateDownloadHooks& hooks, uint64_t expectedSize) {
  WriteLog("Update(" + Quoted(GUIDText(productID)) + "," + Quoted(programPath) + ")");
  const std::string staging = StagingFolder();
  if (IsBlank(staging) || !KillTree(staging, false)) return TUpdateResult::Failed;
  RemoveFile(SignedReleaseFile(staging));
  const std::string programName = ExtractName(programPath);
  std::string d = staging + programName;
  try {
    if (!Download(http, DownloadAddress(productID), d, hooks, expectedSize)) return TUpdateResult::Failed;
  } catch (const EHTTPCancelled&) {
    KillTree(staging, false);
    return TUpdateResult::Cancelled;
  }
  if (!CheckSignature(d, staging, programPath)) {
    KillTree(staging, false);
    return TUpdateResult::Failed;
  }
  if (IsZipFile(d)) {
    if (!Unzip(d, staging, programName)) return TUpdateResult::Failed;
  } else if (::chmod(d.c_str(), 0755) != 0) {
    return TUpdateResult::Failed;
  }
  const QString params = StagedParameters(CommandLineText(), programPath);
  if (::chdir(ExtractFolder(programPath).c_str()) != 0)
    throw EOSError(errno,
                   "Cannot change to the folder \"" + ExtractFolder(programPath) + "\": " + std::strerror(errno));
  WriteLog("Executing " + Quoted(d) + " " + params.toStdString());
  if (!ShellExec(QString::fromStdString(d), params)) {
    WriteLog("  Failed: " + CodeText(errno));
    return TUpdateResult::Failed;
  }
  WriteLog("Terminating 1");
  hooks.EndProcess(0);
  return TUpdateResult::Started;
}

}  // namespace tessel
