#include "foundation/program_folder.h"

#include <filesystem>
#include <system_error>

#include "foundation/path_funcs.h"

namespace tessel {

namespace {

bool IsBuildOutputFolder(const std::string& name) {
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower == "win32" || lower == "debug";
}

}  // namespace

std::string ProgramFile() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.string();
}

std::string ProgramName() {
  static const std::string name = RemoveExtension(ExtractName(ProgramFile()));
  return name;
}

std::string ProgramFolderOf(const std::string& executable) {
  std::string folder = ExtractFolder(executable);
  while (!folder.empty() && !IsDriveRoot(folder) && IsBuildOutputFolder(LastFolderName(folder)))
    folder = ParentFolder(folder);
  return folder;
}

std::string ProgramFolder() { return ProgramFolderOf(ProgramFile()); }

std::string ProgramFilesFolder() { return "/opt/"; }

}  // namespace tessel
