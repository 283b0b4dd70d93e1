#include "update/update_log.h"

#include <cmath>
#include <ctime>

#include "foundation/file_funcs.h"
#include "foundation/path_funcs.h"
#include "foundation/program_folder.h"
#include "foundation/temp_folder.h"
#include "foundation/text_funcs.h"
#include "update/update_config.h"

namespace tessel {

namespace {

TDateTime Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return UnixToLocalDateTime(now.tv_sec, now.tv_nsec);
}

}  // namespace

std::string LogFolder() {
  const std::string base = PrivateTempBase();
  return base.empty() ? std::string() : base + "AutoUpdate/";
}

std::string LogFileName() {
  const std::string folder = LogFolder();
  return folder.empty() ? std::string() : folder + "AutoUpdate.LOG";
}

std::string StagingFolder() {
  const std::string folder = LogFolder();
  const std::string name = ProgramName();
  // A nameless program would make the log folder itself the staging folder,
  // which the update empties.
  if (folder.empty() || name.empty() || name == "." || name == "..") return {};
  const std::string staging = folder + name + '/';
  return MakePrivateFolder(staging) ? staging : std::string();
}

std::string SignedReleaseFile(const std::string& stagingFolder) {
  const std::string folder = ExcludeTrailingDelimiter(stagingFolder);
  return folder.empty() || folder == "/" ? std::string() : folder + ".release";
}

bool IsDeveloperMachine() {
  const std::string folder = DeveloperFolder();
  return !folder.empty() && FolderExists(folder);
}

void WriteLog(const std::string& text) {
  if (!IsDeveloperMachine()) return;
  const std::string name = LogFileName();
  if (name.empty() || !FolderExists(LogFolder())) return;
  try {
    AppendText(name, UpdateTimestamp(Now()) + " " + text + "\r\n");
  } catch (...) {
    // The log is for the developer; it must never stop the program or the update.
  }
}

std::string UpdateTimestamp(TDateTime value) {
  if (!std::isfinite(value)) return {};
  const double day = std::trunc(value);
  std::string text = DateText(day);
  if (!text.empty()) text += ' ';
  return text + TimeText(std::fabs(value - day), true);
}

std::string DisplayDate(TDateTime value) { return std::isfinite(value) ? DateText(std::trunc(value)) : std::string(); }

}  // namespace tessel
