#include "update/zip_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "foundation/file_handle.h"

namespace tessel {

namespace {

// Writes the entries of one archive below a folder and remembers what it
// made, so that a failure can take it all back.
class TExtraction {
 public:
  explicit TExtraction(const std::string& folder);
  void Add(zip_t* archive, const TZipPlanEntry& entry, const TZipLimits& limits, uint64_t& totalRead);
  // Removes what was made, newest first; the paths it could not remove.
  std::vector<std::string> Undo();

 private:
  TFileHandle OpenFolders(const TZipPlanEntry& entry, size_t count);
  TFileHandle EnterFolder(int parent, const std::string& relative, const std::string& name, const TZipPlanEntry& entry);
  void WriteFile(zip_t* archive, const TZipPlanEntry& entry, const TZipLimits& limits, uint64_t& totalRead);

  TFileHandle vRoot;
  std::vector<std::pair<std::string, bool>> vMade;  // relative path, is a folder
  std::set<std::string> vOwnFolders;
};

TExtraction::TExtraction(const std::string& folder)
    : vRoot(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
  if (!vRoot) throw EZipError("Cannot open the folder \"" + folder + "\": " + std::strerror(errno));
}

void TExtraction::Add(zip_t* archive, const TZipPlanEntry& entry, const TZipLimits& limits, uint64_t& totalRead) {
  if (entry.Mode.Kind == TZipEntryKind::Folder)
    OpenFolders(entry, entry.Path.size());
  else
    WriteFile(archive, entry, limits, totalRead);
}

// The folder of the first Count components of the entry's path, made where
// missing. A folder that was there before this extraction is not entered:
// the target was emptied for it, and whatever sits there is no one's to
// write into.
TFileHandle TExtraction::OpenFolders(const TZipPlanEntry& entry, size_t count) {
  TFileHandle folder(::dup(vRoot.Fd()));
  std::string relative;
  for (size_t i = 0; i < count; ++i) {
    relative += (i ? "/" : "") + entry.Path[i];
    folder = EnterFolder(folder.Fd(), relative, entry.Path[i], entry);
  }
  return folder;
}

TFileHandle TExtraction::EnterFolder(int parent, const std::string& relative, const std::string& name,
                                     const TZipPlanEntry& entry) {
  if (::mkdirat(parent, name.c_str(), 0755) == 0) {
    vMade.emplace_back(relative, true);
    vOwnFolders.insert(relative);
  } else if (errno != EEXIST) {
    RefuseEntry(entry.Name, "the folder \"" + relative + "\" cannot be made: " + std::strerror(errno));
  } else if (!vOwnFolders.contains(relative)) {
    RefuseEntry(entry.Name, "\"" + relative + "\" exists in the target already");
  }
  TFileHandle folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) RefuseEntry(entry.Name, "the folder \"" + relative + "\" cannot be opened: " + std::strerror(errno));
  return folder;
}

void TExtraction::WriteFile(zip_t* archive, const TZipPlanEntry& entry, const TZipLimits& limits, uint64_t& totalRead) {
  const TFileHandle folder = OpenFolders(entry, entry.Path.size() - 1);
  const std::string& leaf = entry.Path.back();
  const mode_t mode = entry.Mode.Executable ? 0755 : 0644;
  TFileHandle file(::openat(folder.Fd(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!file && errno == EEXIST) RefuseEntry(entry.Name, "a file of that name exists in the target already");
  if (!file) RefuseEntry(entry.Name, std::string("it cannot be created: ") + std::strerror(errno));
  std::string relative;
  for (const std::string& component : entry.Path) relative += (relative.empty() ? "" : "/") + component;
  vMade.emplace_back(relative, false);
  ReadZipEntry(archive, entry, limits, totalRead, [&](std::span<const uint8_t> bytes) {
    if (!WriteAll(file.Fd(), bytes))
      RefuseEntry(entry.Name, std::string("it cannot be written: ") + std::strerror(errno));
  });
}

std::vector<std::string> TExtraction::Undo() {
  std::vector<std::string> left;
  for (auto made = vMade.rbegin(); made != vMade.rend(); ++made) {
    const auto& [relative, isFolder] = *made;
    if (::unlinkat(vRoot.Fd(), relative.c_str(), isFolder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
      left.push_back(relative);
  }
  vMade.clear();
  return left;
}

std::string LeftBehindText(const std::vector<std::string>& left) {
  std::string text = "; left behind:";
  for (const std::string& path : left) text += " \"" + path + "\"";
  return text;
}

}  // namespace

void TestZipFile(const std::string& fileName, const TZipLimits& limits) {
  const TZipArchive archive = OpenZipArchive(fileName);
  uint64_t totalRead = 0;
  for (const TZipPlanEntry& entry : PlanZipEntries(archive.get(), fileName, limits))
    if (entry.Mode.Kind == TZipEntryKind::File) ReadZipEntry(archive.get(), entry, limits, totalRead, [](auto) {});
}

void ExtractZipFile(const std::string& fileName, const std::string& folder, const TZipLimits& limits) {
  const TZipArchive archive = OpenZipArchive(fileName);
  const std::vector<TZipPlanEntry> entries = PlanZipEntries(archive.get(), fileName, limits);
  TExtraction extraction(folder);
  uint64_t totalRead = 0;
  try {
    for (const TZipPlanEntry& entry : entries) extraction.Add(archive.get(), entry, limits, totalRead);
  } catch (const EZipError& e) {
    const std::vector<std::string> left = extraction.Undo();
    if (left.empty()) throw;
    throw EZipError(e.what() + LeftBehindText(left), e.EntryName);
  } catch (...) {
    extraction.Undo();
    throw;
  }
}

}  // namespace tessel
