#include "formats/zip_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/zip_library.h"
#include "tape/tap_reader.h"

namespace tessel {

namespace {

// The archive is read from memory, so libzip's file errors (no such file,
// a seek or read that fails, an invalid argument) can only mean headers that
// point past the end of the bytes or claim sizes they do not hold.
const char* const PastTheEnd =
    "its headers point past the end of the file or claim more data than it holds (it is damaged or cut short)";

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
  std::string text = MeansPastTheEnd(error.zip_err) ? PastTheEnd : lib.ErrorText(&error);
  lib.ErrorFini(&error);
  return text;
}

std::string Reason(const char* text) { return MeansPastTheEnd(text) ? PastTheEnd : text; }

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The messages libzip gives ("Not a zip archive") read well after a colon; a
// message that opens with an abbreviation ("CRC error") keeps it as it is.
std::string Lower(std::string text) {
  if (text.empty() || !IsUpper(text[0]) || (text.size() > 1 && IsUpper(text[1]))) return text;
  text[0] = char(text[0] - 'A' + 'a');
  return text;
}

std::string TooLarge(uint64_t limit) {
  return "it is larger than " +
         (limit >= (1u << 20) ? std::to_string(limit >> 20) + " MB" : std::to_string(limit) + " bytes");
}

TArchiveEntry EntryAt(const TZipLibrary& lib, zip_t* archive, zip_uint64_t index) {
  zip_stat_t st;
  lib.StatInit(&st);
  TArchiveEntry entry;
  if (lib.StatIndex(archive, index, 0, &st) != 0) return entry;
  if (st.valid & ZIP_STAT_NAME) entry.Name = st.name;
  if (st.valid & ZIP_STAT_SIZE) entry.Size = st.size;
  entry.Folder = !entry.Name.empty() && entry.Name.back() == '/';
  entry.Encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
  return entry;
}

}  // namespace

void TZipArchive::TClose::operator()(zip* archive) const { ZipLibrary().Discard(archive); }

TZipArchive::TZipArchive(std::span<const uint8_t> bytes) {
  zip_error_t error;
  ZipLibrary().ErrorInit(&error);
  Open(ZipLibrary().SourceBufferCreate(bytes.data(), bytes.size(), 0, &error), error);
}

TZipArchive::TZipArchive(int fd) {
  const TZipLibrary& lib = ZipLibrary();
  zip_error_t error;
  lib.ErrorInit(&error);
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
  Open(source, error);
}

void TZipArchive::Open(zip_source_t* source, zip_error_t& error) {
  const TZipLibrary& lib = ZipLibrary();
  if (!source) throw EInOutError("the archive cannot be read: " + Lower(Reason(lib, error)));
  zip_t* archive = lib.OpenFromSource(source, ZIP_RDONLY, &error);
  if (!archive) {
    lib.SourceFree(source);
    throw EInOutError("the archive cannot be read: " + Lower(Reason(lib, error)));
  }
  lib.ErrorFini(&error);
  vArchive.reset(archive);
  const zip_int64_t count = lib.EntryCount(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) vEntries.push_back(EntryAt(lib, archive, zip_uint64_t(i)));
}

TZipArchive::~TZipArchive() = default;

TZipArchive::TEntryReader TZipArchive::Open(std::size_t index) const {
  const TArchiveEntry& entry = vEntries.at(index);
  if (entry.Encrypted) throw EInOutError("it is encrypted");
  zip_file_t* file = ZipLibrary().OpenIndex(vArchive.get(), index, 0);
  if (!file) throw EInOutError("it cannot be read: " + Lower(Reason(ZipLibrary().ArchiveErrorText(vArchive.get()))));
  return TEntryReader(file);
}

void TZipArchive::TCloseEntry::operator()(zip_file_t* file) const { ZipLibrary().Close(file); }

// Fills `bytes` from `filled` on; returns how many bytes came in all.
std::size_t TZipArchive::ReadInto(zip_file_t* file, std::vector<uint8_t>& bytes, std::size_t filled) {
  const TZipLibrary& lib = ZipLibrary();
  while (filled < bytes.size()) {
    const zip_int64_t n = lib.Read(file, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) throw EInOutError("it cannot be read: " + Lower(Reason(lib.FileErrorText(file))));
    if (n == 0) break;
    filled += std::size_t(n);
  }
  return filled;
}

std::vector<uint8_t> TZipArchive::Read(std::size_t index, uint64_t limit) const {
  const TArchiveEntry& entry = vEntries.at(index);
  if (entry.Encrypted) throw EInOutError("it is encrypted");
  if (entry.Size > limit) throw EInOutError(TooLarge(limit));
  const TEntryReader file = Open(index);
  // Sized once from the directory, one byte more so that a lying size shows
  // at once; the limit holds for what actually comes out.
  std::vector<uint8_t> bytes(std::size_t(entry.Size) + 1);
  std::size_t filled = 0;
  for (;;) {
    filled = ReadInto(file.get(), bytes, filled);
    if (filled < bytes.size()) break;
    if (filled > limit) throw EInOutError(TooLarge(limit));
    bytes.resize(std::size_t(std::min<uint64_t>(limit + 1, 2 * uint64_t(bytes.size()))));
  }
  bytes.resize(filled);
  return bytes;
}

std::vector<uint8_t> TZipArchive::ReadHead(std::size_t index, std::size_t count) const {
  const TEntryReader file = Open(index);
  std::vector<uint8_t> bytes(count);
  bytes.resize(ReadInto(file.get(), bytes, 0));
  return bytes;
}

bool StartsWithZipSignature(std::span<const uint8_t> bytes) {
  static constexpr uint8_t Local[4] = {'P', 'K', 3, 4}, Empty[4] = {'P', 'K', 5, 6};
  return bytes.size() >= 4 && (std::memcmp(bytes.data(), Local, 4) == 0 || std::memcmp(bytes.data(), Empty, 4) == 0);
}

}  // namespace tessel
