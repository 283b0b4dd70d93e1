#include "formats/zip_library_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/zip_library.h"
#include "formats/zip_member.h"
#include "tape/tape_errors.h"

namespace tessel {

namespace {

// Errors of libzip's file layer (no such file, a seek or read that fails, an
// invalid argument) can only mean headers that point past the end of the
// bytes or claim sizes they do not hold.
bool MeansPastTheEnd(int code) {
  return code == ZIP_ER_NOENT || code == ZIP_ER_SEEK || code == ZIP_ER_READ || code == ZIP_ER_EOF ||
         code == ZIP_ER_INVAL;
}

bool MeansPastTheEnd(const std::string& text) {
  for (const char* code : {"No such file", "Seek error", "Read error", "Premature end of file", "Invalid argument"})
    if (text.starts_with(code)) return true;
  return false;
}

std::string Reason(const TZipLibrary& lib, zip_error_t& error) {
  std::string text = MeansPastTheEnd(error.zip_err) ? ZipPastTheEnd : lib.ErrorText(&error);
  lib.ErrorFini(&error);
  return text;
}

std::string Reason(const char* text) { return MeansPastTheEnd(text) ? ZipPastTheEnd : text; }

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The messages libzip gives ("Not a zip archive") read well after a colon; a
// message that opens with an abbreviation ("CRC error") keeps it as it is.
std::string Lower(std::string text) {
  if (text.empty() || !IsUpper(text[0]) || (text.size() > 1 && IsUpper(text[1]))) return text;
  text[0] = char(text[0] - 'A' + 'a');
  return text;
}

zip_source_t* FileSource(const TZipLibrary& lib, int fd, zip_error_t& error) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  FILE* file = own < 0 ? nullptr : ::fdopen(own, "rb");
  if (!file) {
    if (own >= 0) ::close(own);
    lib.ErrorFini(&error);
    throw EInOutError(std::string("the archive cannot be read: ") + std::strerror(errno));
  }
  // The source closes the file when it is freed, failed or not.
  zip_source_t* source = lib.SourceFileCreate(file, 0, -1, &error);
  if (!source) ::fclose(file);
  return source;
}

}  // namespace

void TLibzipArchive::TClose::operator()(zip* archive) const { ZipLibrary().Discard(archive); }
void TLibzipArchive::TCloseEntry::operator()(zip_file_t* file) const { ZipLibrary().Close(file); }

TLibzipArchive::TLibzipArchive(const TZipSource& from) {
  const TZipLibrary& lib = ZipLibrary();
  zip_error_t error;
  lib.ErrorInit(&error);
  zip_source_t* source = from.Fd() >= 0 ? FileSource(lib, from.Fd(), error)
                                        : lib.SourceBufferCreate(from.Memory().data(), from.Memory().size(), 0, &error);
  if (!source) throw EInOutError("the archive cannot be read: " + Lower(Reason(lib, error)));
  zip_t* archive = lib.OpenFromSource(source, ZIP_RDONLY, &error);
  if (!archive) {
    lib.SourceFree(source);
    throw EInOutError("the archive cannot be read: " + Lower(Reason(lib, error)));
  }
  lib.ErrorFini(&error);
  vArchive.reset(archive);
}

TLibzipArchive::~TLibzipArchive() = default;

TLibzipArchive::TEntryReader TLibzipArchive::Open(std::size_t index) const {
  zip_file_t* file = ZipLibrary().OpenIndex(vArchive.get(), index, 0);
  if (!file) throw EInOutError("it cannot be read: " + Lower(Reason(ZipLibrary().ArchiveErrorText(vArchive.get()))));
  return TEntryReader(file);
}

// Fills `bytes` from `filled` on; returns how many bytes came in all.
std::size_t TLibzipArchive::ReadInto(zip_file_t* file, std::vector<uint8_t>& bytes, std::size_t filled) {
  const TZipLibrary& lib = ZipLibrary();
  while (filled < bytes.size()) {
    const zip_int64_t n = lib.Read(file, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) throw EInOutError("it cannot be read: " + Lower(Reason(lib.FileErrorText(file))));
    if (n == 0) break;
    filled += std::size_t(n);
  }
  return filled;
}

std::vector<uint8_t> TLibzipArchive::Read(std::size_t index, uint64_t size, uint64_t limit) const {
  if (size > limit) throw EInOutError(ZipTooLarge(limit));
  const TEntryReader file = Open(index);
  return ReadWithinLimit(size, limit, [&file](std::vector<uint8_t>& bytes, std::size_t filled) {
    const std::size_t now = ReadInto(file.get(), bytes, filled);
    return std::pair{now, now < bytes.size()};
  });
}

std::vector<uint8_t> TLibzipArchive::ReadHead(std::size_t index, std::size_t count) const {
  const TEntryReader file = Open(index);
  std::vector<uint8_t> bytes(count);
  bytes.resize(ReadInto(file.get(), bytes, 0));
  return bytes;
}

}  // namespace tessel
