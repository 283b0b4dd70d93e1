#pragma once
// The members Tessel does not unpack itself (bzip2, LZMA, Zstandard and the
// other methods a ZIP may use besides stored and deflated) are read through
// libzip, loaded for them alone: an archive of such members is rare, and
// libzip's opening of a large directory costs more than the whole of
// reading one screen from it.

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/zip_source.h"

struct zip;
struct zip_file;
typedef struct zip_file zip_file_t;

namespace tessel {

class TLibzipArchive {
 public:
  // Opens the archive `source` reads (a copy of its descriptor for a file).
  // Throws EInOutError when libzip cannot be loaded or cannot read it.
  explicit TLibzipArchive(const TZipSource& source);
  ~TLibzipArchive();
  TLibzipArchive(const TLibzipArchive&) = delete;
  TLibzipArchive& operator=(const TLibzipArchive&) = delete;

  // Entry `index` in directory order, `size` bytes as the directory says;
  // refused past `limit` as ReadZipMember does.
  std::vector<uint8_t> Read(std::size_t index, uint64_t size, uint64_t limit) const;
  std::vector<uint8_t> ReadHead(std::size_t index, std::size_t count) const;

 private:
  struct TClose {
    void operator()(zip* archive) const;
  };
  struct TCloseEntry {
    void operator()(zip_file_t* file) const;
  };
  using TEntryReader = std::unique_ptr<zip_file_t, TCloseEntry>;
  TEntryReader Open(std::size_t index) const;
  static std::size_t ReadInto(zip_file_t* file, std::vector<uint8_t>& bytes, std::size_t filled);

  std::unique_ptr<zip, TClose> vArchive;
};

}  // namespace tessel
