#include "update/update_move_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "foundation/file_copy.h"
#include "foundation/file_funcs.h"
#include "foundation/path_funcs.h"
#include "foundation/program_folder.h"
#include "foundation/temp_folder.h"
#include "update/update_folder_entries.h"
#include "update/update_kill_tree.h"
#include "update/update_log.h"

namespace tessel {

namespace {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string FlatFolder(const std::string& toFolder) {
  std::string flat = IncludeTrailingDelimiter(toFolder);
  const std::string last = LastFolderName(flat);
  if (SameName(last, "Debug") || SameName(last, "Release")) flat = ParentFolder(flat);
  const std::string next = LastFolderName(flat);
  if (SameName(next, "Win32") || SameName(next, "Win64")) flat = ParentFolder(flat);
  return flat;
}

TDateTime FileDateOrZero(const std::string& name) {
  try {
    return FileExists(name) ? FileDate(name) : 0;
  } catch (...) {
    return 0;
  }
}

// A rename within one file system replaces the target in one step; across
// file systems (a staging folder in /run or the home, the program in /opt or
// /usr) the copy is written beside the target and renamed over it.
bool MoveFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  if (!CopyFileTo(from, to, false)) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

bool MoveOrReplace(const std::string& fromFile, const std::string& toFile) {
  if (SamePath(fromFile, toFile)) return true;
  if (SamePath(fromFile, LogFileName())) return true;
  // The staged program is running: it stays where it is, a copy goes over
  // the installed one.
  if (SamePath(fromFile, ProgramFile())) return CopyFileTo(fromFile, toFile, false);
  if (FileSize(fromFile, true) == FileSize(toFile, true) &&
      SameFileTime(FileDateOrZero(fromFile), FileDateOrZero(toFile)))
    return DeleteLogged(fromFile);
  return MoveFile(fromFile, toFile);
}

bool MoveTree(const std::string& fromFolder, const std::string& toFolder) {
  const std::string from = IncludeTrailingDelimiter(fromFolder);
  const std::string to = IncludeTrailingDelimiter(toFolder);
  const std::string flat = FlatFolder(to);
  std::vector<TFolderEntry> entries;
  if (!ListFolder(from, entries)) return false;
  const std::string program = ExtractName(ProgramFile());
  for (const TFolderEntry& e : entries) {
    bool ok = true;
    if (e.Folder)
      ok = MoveTree(from + e.Name + '/', flat + e.Name + '/');
    else if (SameName(e.Name, program))
      ok = MoveOrReplace(from + e.Name, to + e.Name);
    else
      ok = MoveOrReplace(from + e.Name, flat + e.Name);
    if (!ok) return false;
  }
  return true;
}

bool IsFolderWritable(const std::string& folder) {
  const std::string name = IncludeTrailingDelimiter(folder) + RandomFileName(8, "$$$");
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::unlink(name.c_str());
  ::close(fd);
  return true;
}

}  // namespace tessel
