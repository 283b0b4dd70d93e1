#pragma once
// ZIP archives made in the test with libzip, and byte surgery on them for the
// faults no honest archiver writes.

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/temp_dir_fixture.h"

namespace tessel::test {

struct TZipEntrySpec {
  std::string Name;
  std::string Content;
  // The Unix st_mode a Unix archiver would record; nullopt: made on DOS, no mode.
  std::optional<uint32_t> UnixMode = 0100644;
  bool Folder = false;
  bool Store = false;  // no compression, so the bytes lie in the file as they are
};

inline void MakeZip(const std::string& file, const std::vector<TZipEntrySpec>& entries) {
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed for " + file);
  for (const TZipEntrySpec& entry : entries) {
    zip_int64_t index = -1;
    if (entry.Folder) {
      index = zip_dir_add(archive, entry.Name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The contents live until zip_close below, which reads them.
      zip_source_t* source = zip_source_buffer(archive, entry.Content.data(), entry.Content.size(), 0);
      index = source ? zip_file_add(archive, entry.Name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
      if (index < 0 && source) zip_source_free(source);
    }
    if (index < 0) throw std::runtime_error("cannot add " + entry.Name + ": " + zip_strerror(archive));
    if (entry.UnixMode)
      zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, *entry.UnixMode << 16);
    else
      zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_DOS, entry.Folder ? 0x10 : 0x20);
    if (entry.Store) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) {
    const std::string reason = zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error("zip_close failed: " + reason);
  }
}

inline uint32_t ReadLE32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
         uint32_t(uint8_t(bytes[at + 3])) << 24;
}

inline uint16_t ReadLE16(const std::string& bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

inline void WriteLE32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
}

// Where the record with Signature for the entry Name starts: a local header
// (name length at 26, name at 30) or a central directory record (28, 46).
inline size_t FindRecord(const std::string& bytes, uint32_t signature, const std::string& name) {
  const bool local = signature == 0x04034b50;
  for (size_t at = 0; at + 46 <= bytes.size(); ++at) {
    if (ReadLE32(bytes, at) != signature) continue;
    const size_t nameAt = at + (local ? 30 : 46);
    if (bytes.compare(nameAt, ReadLE16(bytes, at + (local ? 26 : 28)), name) == 0) return at;
  }
  throw std::runtime_error("no record for " + name);
}

// Makes both headers of Name declare Size bytes unpacked.
inline void SetDeclaredSize(const std::string& file, const std::string& name, uint32_t size) {
  std::string bytes = ReadFile(file);
  WriteLE32(bytes, FindRecord(bytes, 0x04034b50, name) + 22, size);
  WriteLE32(bytes, FindRecord(bytes, 0x02014b50, name) + 24, size);
  WriteFile(file, bytes);
}

// Flips one byte of the stored data of Name.
inline void DamageData(const std::string& file, const std::string& name) {
  std::string bytes = ReadFile(file);
  const size_t header = FindRecord(bytes, 0x04034b50, name);
  const size_t data = header + 30 + ReadLE16(bytes, header + 26) + ReadLE16(bytes, header + 28);
  bytes[data] = char(bytes[data] ^ 0x55);
  WriteFile(file, bytes);
}

// Everything below Folder, relative, sorted: folders end in "/", links in "@".
inline std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> names;
  for (auto it = std::filesystem::recursive_directory_iterator(folder);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    std::string name = std::filesystem::relative(it->path(), folder).string();
    if (it->is_symlink())
      name += "@";
    else if (it->is_directory())
      name += "/";
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tessel::test
