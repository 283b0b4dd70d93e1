#include "update/zip_plan.h"

#include <set>

#include "update/zip_errors.h"

namespace tessel {

namespace {

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

struct TZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using TZipFile = std::unique_ptr<zip_file_t, TZipFileCloser>;

TZipPlanEntry PlanEntry(zip_t* archive, uint64_t index) {
  const char* rawName = zip_get_name(archive, index, 0);
  if (!rawName) throw EZipError("Archive entry " + std::to_string(index) + " has no readable name");
  TZipPlanEntry entry;
  entry.Index = index;
  entry.Name = rawName;
  entry.Path = ZipEntryPath(entry.Name);
  uint8_t system = 0;
  uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
    RefuseEntry(entry.Name, "its attributes cannot be read");
  entry.Mode = ZipEntryMode(entry.Name, system, attributes);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    RefuseEntry(entry.Name, "its size cannot be read");
  entry.Size = stat.size;
  return entry;
}

// Two entries that land on one path would make the second fail half-way
// through the extraction, or a file stand where a folder must go.
class TPathClaims {
 public:
  void Claim(const TZipPlanEntry& entry) {
    std::string path;
    for (size_t i = 0; i < entry.Path.size(); ++i) {
      path += (i ? "/" : "") + entry.Path[i];
      const bool folder = i + 1 < entry.Path.size() || entry.Mode.Kind == TZipEntryKind::Folder;
      if (vFiles.contains(path) || (!folder && vFolders.contains(path)))
        RefuseEntry(entry.Name, "another entry lands on \"" + path + "\"");
      (folder ? vFolders : vFiles).insert(path);
    }
  }

 private:
  std::set<std::string> vFiles;
  std::set<std::string> vFolders;
};

}  // namespace

TZipArchive OpenZipArchive(const std::string& fileName) {
  int code = 0;
  TZipArchive archive(zip_open(fileName.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!archive) throw EZipError("Cannot open the archive \"" + fileName + "\": " + ZipErrorText(code));
  return archive;
}

std::vector<TZipPlanEntry> PlanZipEntries(zip_t* archive, const std::string& fileName, const TZipLimits& limits) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) throw EZipError("Cannot list the archive \"" + fileName + "\"");
  if (uint64_t(count) > limits.MaxEntries)
    throw EZipError("The archive \"" + fileName + "\" holds " + std::to_string(count) + " entries; at most " +
                    std::to_string(limits.MaxEntries) + " are accepted");
  std::vector<TZipPlanEntry> entries;
  uint64_t total = 0;
  TPathClaims claims;
  for (uint64_t index = 0; index < uint64_t(count); ++index) {
    TZipPlanEntry entry = PlanEntry(archive, index);
    claims.Claim(entry);
    if (entry.Size > limits.MaxTotalSize - total)
      RefuseEntry(entry.Name, "it takes the archive past " + std::to_string(limits.MaxTotalSize) + " bytes unpacked");
    total += entry.Size;
    entries.push_back(std::move(entry));
  }
  return entries;
}

void ReadZipEntry(zip_t* archive, const TZipPlanEntry& entry, const TZipLimits& limits, uint64_t& totalRead,
                  const std::function<void(std::span<const uint8_t>)>& sink) {
  const TZipFile file(zip_fopen_index(archive, entry.Index, 0));
  if (!file) RefuseEntry(entry.Name, std::string("it cannot be read: ") + zip_strerror(archive));
  uint64_t read = 0;
  uint8_t chunk[65536];
  while (true) {
    const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
    if (n < 0) RefuseEntry(entry.Name, std::string("it cannot be read: ") + zip_file_strerror(file.get()));
    if (n == 0) break;
    read += uint64_t(n);
    totalRead += uint64_t(n);
    if (read > entry.Size) RefuseEntry(entry.Name, "it holds more than its declared size");
    if (totalRead > limits.MaxTotalSize)
      RefuseEntry(entry.Name, "it takes the archive past " + std::to_string(limits.MaxTotalSize) + " bytes unpacked");
    sink(std::span<const uint8_t>(chunk, size_t(n)));
  }
  if (read != entry.Size) RefuseEntry(entry.Name, "it holds less than its declared size");
}

}  // namespace tessel
