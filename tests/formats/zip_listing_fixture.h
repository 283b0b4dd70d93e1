#pragma once
// An archive read through to its entries, as one line per entry (name, size
// and a digest of the bytes, or the refusal word for word), by Tessel from
// memory or from a file descriptor and by libzip on its own: two readers
// that agree give equal texts.

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "formats/zip_archive.h"
#include "tape/tape_builder_fixture.h"
#include "tape/tape_errors.h"

namespace tessel::test {

// Two byte strings of equal length and CRC-32 are taken as equal: a chance
// collision cannot hide a reader's fault in these few small members.
inline std::string Digest(std::span<const uint8_t> bytes) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08lx", crc32(0, bytes.data(), uInt(bytes.size())));
  return std::to_string(bytes.size()) + " bytes, crc " + crc;
}

inline std::string EntryLine(const std::string& name, uint64_t size, const std::string& contents) {
  return name + " (" + std::to_string(size) + "): " + contents + "\n";
}

template <class TSource>
std::string TesselListing(const TSource& source) {
  try {
    const TZipArchive archive(source);
    std::string text;
    for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
      std::string contents;
      try {
        contents = Digest(archive.Read(i));
      } catch (const EInOutError& e) {
        contents = e.what();
      }
      text += EntryLine(archive.Entries()[i].Name, archive.Entries()[i].Size, contents);
    }
    return text;
  } catch (const EInOutError& e) {
    return e.what();
  }
}

// Tessel's listing of the file at `path`, read where it lies.
inline std::string TesselFileListing(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot open " + path.string();
  std::string text = TesselListing(fd);
  ::close(fd);
  return text;
}

inline std::string LibzipContents(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat) {
  // libzip cannot read an encrypted member without its password; Tessel
  // refuses one with these words.
  if (stat.encryption_method != ZIP_EM_NONE) return "it is encrypted";
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) return std::string("libzip: ") + zip_strerror(archive);
  std::vector<uint8_t> bytes(std::size_t(stat.size) + 1);
  std::size_t filled = 0;
  for (zip_int64_t n;
       filled < bytes.size() && (n = zip_fread(file, bytes.data() + filled, bytes.size() - filled)) != 0;) {
    if (n < 0) {
      const std::string error = std::string("libzip: ") + zip_file_strerror(file);
      zip_fclose(file);
      return error;
    }
    filled += std::size_t(n);
  }
  zip_fclose(file);
  bytes.resize(filled);
  return Digest(bytes);
}

// libzip's own reading of the file: names as it guesses their encoding (UTF-8
// when flagged or valid, else code page 437), as Tessel decodes them.
inline std::string LibzipListing(const std::filesystem::path& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) return "libzip cannot open it: error " + std::to_string(error);
  std::string text;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (!name || zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0) {
      text += std::string("libzip: ") + zip_strerror(archive) + "\n";
      continue;
    }
    text += EntryLine(name, stat.size, LibzipContents(archive, zip_uint64_t(i), stat));
  }
  zip_discard(archive);
  return text;
}

}  // namespace tessel::test
