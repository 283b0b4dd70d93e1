#include "formats/open_screen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "formats/archive_screens.h"
#include "formats/file_kind.h"
#include "foundation/file_handle.h"
#include "foundation/page_memory.h"

namespace tessel {
namespace {

[[noreturn]] void Fail(TOpenProblem problem, const std::string& reason) { throw EOpenError(problem, reason); }

[[noreturn]] void FailTooLarge(TFileKind kind, std::optional<uint64_t> size) {
  const uint64_t limit = ReadLimit(kind);
  Fail(TOpenProblem::TooLarge, "too large for a " + std::string(FileKindName(kind)) + ": " +
                                   (size ? std::to_string(*size) + " bytes (at most " + std::to_string(limit) + ")"
                                         : "more than " + std::to_string(limit) + " bytes"));
}

[[noreturn]] void FailRead() { Fail(TOpenProblem::Unreadable, std::string("cannot read: ") + std::strerror(errno)); }

// Reads on to the end of the file after the bytes already read, at most
// `limit` in all: a device or a pipe tells no size, and a file may grow.
std::vector<uint8_t> ReadOn(int fd, std::vector<uint8_t> bytes, std::size_t room, TFileKind kind) {
  const uint64_t limit = ReadLimit(kind);
  std::size_t filled = bytes.size();
  bytes.resize(std::max(filled + room, 2 * filled));
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailRead();
    if (n == 0) break;
    filled += std::size_t(n);
    if (filled > limit) FailTooLarge(kind, std::nullopt);
  }
  bytes.resize(filled);
  return bytes;
}

// A large regular file is read straight into pages of its size, one byte
// more so that its end is seen in the same read: growing a buffer as the reads came in
// held a large tape twice over for a moment, and a zero-filled one wrote every
// byte once before the read did.
TSharedBytes ReadRegular(int fd, std::size_t size, TFileKind kind) {
  const std::shared_ptr<uint8_t> pages = PageMemory(size + 1);
  std::size_t filled = 0;
  while (filled <= size) {
    const ssize_t n = read(fd, pages.get() + filled, size + 1 - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailRead();
    if (n == 0) return TSharedBytes(pages, std::span<const uint8_t>(pages.get(), filled));
    filled += std::size_t(n);
    if (filled > ReadLimit(kind)) FailTooLarge(kind, std::nullopt);
  }
  // The file grew since it was measured.
  return TSharedBytes(ReadOn(fd, std::vector<uint8_t>(pages.get(), pages.get() + filled), 65536, kind));
}

// The whole file, at most what a file of its kind can hold.
TSharedBytes ReadBytes(int fd, const struct stat& st, TFileKind kind) {
  if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > ReadLimit(kind)) FailTooLarge(kind, uint64_t(st.st_size));
  if (!S_ISREG(st.st_mode)) return TSharedBytes(ReadOn(fd, {}, 65536, kind));
  const auto size = std::size_t(st.st_size);
  // Fresh pages cost a fault each: a small file goes to memory the heap has
  // had before, one byte more than its size so that its end is seen at once.
  if (size < LargePageFile) return TSharedBytes(ReadOn(fd, {}, size + 1, kind));
  return ReadRegular(fd, size, kind);
}

}  // namespace

TOpenedFile ReadOpenedFile(const std::string& path) {
  TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    if (errno == ENOENT) Fail(TOpenProblem::NoSuchFile, "no such file");
    Fail(TOpenProblem::Unreadable, std::string("cannot open: ") + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(file.Fd(), &st) != 0) FailRead();
  if (S_ISDIR(st.st_mode)) Fail(TOpenProblem::Folder, "is a folder, not a file");
  // Judged by its first bytes, so that a large file of no kind is never read whole.
  const TFileKind kind = FileKindOf(file.Fd(), path);
  if (kind == TFileKind::None)
    Fail(TOpenProblem::NoKind,
         "not a screen file or tape (a screen file has the extension .scr or 6912 bytes; tapes are .tap or .tzx, "
         "snapshots .sna or .z80, archives .zip, pictures .png, .gif, .jpg or .bmp)");
  if (kind == TFileKind::Archive && S_ISREG(st.st_mode)) {
    if (uint64_t(st.st_size) > ReadLimit(kind)) FailTooLarge(kind, uint64_t(st.st_size));
    return TOpenedFile{kind, {}, std::move(file), uint64_t(st.st_size)};
  }
  try {
    TSharedBytes bytes = ReadBytes(file.Fd(), st, kind);
    const uint64_t size = bytes.size();
    return TOpenedFile{kind, std::move(bytes), {}, size};
  } catch (const std::bad_alloc&) {
    Fail(TOpenProblem::OutOfMemory, "too large to read into memory");
  }
}

TScreenFile ReadOpenedScreens(const std::string& path, TOpenedFile opened, const TImportOptions& options) {
  if (!opened.Archive) return ReadScreenFile(path, std::move(opened.Bytes), opened.Kind, options);
  TScreenFile file;
  file.Path = path;
  file.NamedKind = KindByExtension(path);
  file.Kind = opened.Kind;
  file.Size = opened.Size;
  ReadArchive(file, opened.Archive.Fd());
  return file;
}

TScreenFile OpenScreenFile(const std::string& path, const TImportOptions& options) {
  TOpenedFile opened = ReadOpenedFile(path);
  try {
    return ReadOpenedScreens(path, std::move(opened), options);
  } catch (const std::bad_alloc&) {
    Fail(TOpenProblem::OutOfMemory, "too large to read into memory");
  } catch (const std::exception& e) {
    Fail(TOpenProblem::Rejected, e.what());
  }
}

}  // namespace tessel
