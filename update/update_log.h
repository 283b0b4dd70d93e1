#pragma once
// What every step of the self-update shares: its log, the folder the log lives
// in and the staging folder a release is downloaded and unpacked in.

#include <string>

#include "foundation/date_time.h"

namespace tessel {

// "AutoUpdate/" in the user's private temporary base ($XDG_RUNTIME_DIR, else
// the cache folder): never a name in the shared /tmp that another user could
// take first. Computed afresh at each call; empty when there is no such base.
std::string LogFolder();
// LogFolder() + "AutoUpdate.LOG".
std::string LogFileName();
// LogFolder() + the program's name + "/", created (0700, with its parents)
// when missing; empty when it cannot be had as a private folder of this user.
std::string StagingFolder();
// Where a signed download is kept while its installation is under way: beside
// the staging folder, so that moving the staged tree never carries it along.
std::string SignedReleaseFile(const std::string& stagingFolder);

// The developer folder of the build exists: only then is anything logged.
bool IsDeveloperMachine();

// Appends Timestamp(now) + " " + Text + CR LF to LogFileName() on a developer
// machine. Never raises and never creates the log folder.
void WriteLog(const std::string& text);

// "05 Mar 2024 14:05:09": the date part (the locale's month name, first letter
// upper case) left out below day 1, the time always with seconds and ":";
// empty for a value that is not a number.
std::string UpdateTimestamp(TDateTime value);
// The date part alone; empty below day 1 or for no number.
std::string DisplayDate(TDateTime value);

}  // namespace tessel
