#include "screen/save_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "screen/save_file_io.h"

// A save never writes F in place. With B = F.BAK and T = F.$$$ beside it, what
// is on disk when a step fails:
//
//   step                                   F          B               T
//   open F                                 unchanged  unchanged       not made
//   remove a stale T, create T, copy F     unchanged  unchanged       removed
//   check the tape block, write, truncate  unchanged  unchanged       removed
//   fsync and close T                      unchanged  unchanged       removed
//   delete B                               unchanged  unchanged       new contents
//   rename F to B                          unchanged  gone            new contents
//   rename T to F                          absent     old contents    new contents
//   (success)                              new        old contents    absent
//
// Every failure throws ESaveError saying where the new contents are.

namespace tessel {

namespace {

using saveio::TFd;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

[[noreturn]] void Fail(const std::string& fileName, const std::string& what) {
  throw ESaveError("Cannot save " + Quoted(fileName) + ": " + what);
}

std::string Reason(std::error_code error) { return " (" + error.message() + ")"; }

struct TSaveNames {
  std::string File, Backup, Temp;
};

bool SameFile(const struct stat& a, const std::string& name) {
  struct stat b;
  return ::lstat(name.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

TFd OpenSource(const TSaveNames& names, struct stat& info) {
  TFd source(::open(names.File.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.IsOpen()) {
    const auto error = saveio::LastError();
    if (error == std::errc::no_such_file_or_directory) Fail(names.File, "the file does not exist.");
    Fail(names.File, "the file cannot be opened" + Reason(error) + ".");
  }
  if (::fstat(source.Get(), &info) != 0)
    Fail(names.File, "the file cannot be examined" + Reason(saveio::LastError()) + ".");
  if (!S_ISREG(info.st_mode)) Fail(names.File, "it is not a regular file.");
  // The swap only needs a writable folder; a read-only file must still stop it.
  if (::access(names.File.c_str(), W_OK) != 0) Fail(names.File, "the file is write-protected.");
  // Saving pic.BAK or pic.$$$ itself would make the file its own backup or
  // temporary copy, and the swap would destroy the previous contents.
  if (names.Backup == names.File || SameFile(info, names.Backup))
    Fail(names.File,
         "the file would be its own backup " + Quoted(names.Backup) + "; save it under another name first.");
  if (names.Temp == names.File || SameFile(info, names.Temp))
    Fail(names.File,
         "the file would be its own temporary copy " + Quoted(names.Temp) + "; save it under another name first.");
  return source;
}

// Removes T on every way out of the preparation unless the preparation succeeded.
class TTempGuard {
 public:
  explicit TTempGuard(std::string name) : vName(std::move(name)) {}
  TTempGuard(const TTempGuard&) = delete;
  TTempGuard& operator=(const TTempGuard&) = delete;
  ~TTempGuard() {
    if (!vKept) ::unlink(vName.c_str());
  }
  void Keep() { vKept = true; }

 private:
  std::string vName;
  bool vKept = false;
};

TFd CreateTemp(const TSaveNames& names, const struct stat& sourceInfo) {
  // A stale T from an earlier failed save goes first; a symbolic link is
  // removed, not followed, and a folder in the way stops the save.
  if (::unlink(names.Temp.c_str()) != 0 && errno != ENOENT)
    Fail(names.File, "the old temporary file " + Quoted(names.Temp) + " cannot be removed" +
                         Reason(saveio::LastError()) + ". The file is unchanged.");
  const mode_t permissions = sourceInfo.st_mode & 0777;
  TFd temp(::open(names.Temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions));
  if (!temp.IsOpen())
    Fail(names.File, "the temporary file " + Quoted(names.Temp) + " cannot be created" + Reason(saveio::LastError()) +
                         ". The file is unchanged.");
  // The umask must not narrow what the file allowed before; a failure here
  // only leaves the narrower permissions.
  ::fchmod(temp.Get(), permissions);
  return temp;
}

[[noreturn]] void FailPreparing(const TSaveNames& names, const std::string& what, std::error_code error) {
  Fail(names.File,
       what + " the temporary file " + Quoted(names.Temp) + " failed" + Reason(error) + ". The file is unchanged.");
}

// The tape must still hold, right at FileOfs, a block of exactly Data's length:
// its length word (data + flag + checksum) 3 bytes before the data, its flag
// just before it and its checksum just after. Otherwise the file changed on
// disk since it was loaded and writing would corrupt some other block.
uint8_t ReadBlockFlag(const TSaveNames& names, int fd, uint32_t fileOfs, std::size_t dataLength) {
  struct stat info;
  if (::fstat(fd, &info) != 0) FailPreparing(names, "examining", saveio::LastError());
  const uint64_t blockEnd = uint64_t(fileOfs) + dataLength + 1;
  uint8_t head[3] = {};
  const bool fits = fileOfs >= 3 && blockEnd <= uint64_t(info.st_size) && !saveio::ReadAt(fd, fileOfs - 3, head);
  if (!fits || std::size_t(head[0] | head[1] << 8) != dataLength + 2)
    Fail(names.File, "the tape no longer holds a block of " + std::to_string(dataLength) + " bytes at offset " +
                         std::to_string(fileOfs) + "; it has changed since it was loaded. The file is unchanged.");
  return head[2];
}

void WriteNewContents(const TSaveNames& names, int fd, uint32_t fileOfs, bool tap, std::span<const uint8_t> data) {
  if (tap) {
    uint8_t checksum = ReadBlockFlag(names, fd, fileOfs, data.size());
    for (uint8_t b : data) checksum ^= b;
    if (auto error = saveio::WriteAt(fd, fileOfs, data)) FailPreparing(names, "writing", error);
    if (auto error = saveio::WriteAt(fd, uint64_t(fileOfs) + data.size(), std::span(&checksum, 1)))
      FailPreparing(names, "writing", error);
    return;
  }
  // The screen file becomes exactly Data: a tail the file grew on disk since
  // it was loaded must not survive behind the new screen.
  if (auto error = saveio::WriteAt(fd, fileOfs, data)) FailPreparing(names, "writing", error);
  if (::ftruncate(fd, off_t(uint64_t(fileOfs) + data.size())) != 0)
    FailPreparing(names, "truncating", saveio::LastError());
}

// Leaves T complete and on disk, or throws with T removed.
void PrepareTemp(const TSaveNames& names, uint32_t fileOfs, bool tap, std::span<const uint8_t> data) {
  struct stat info;
  TFd source = OpenSource(names, info);
  TFd temp = CreateTemp(names, info);
  TTempGuard guard(names.Temp);
  if (auto error = saveio::CopyContents(source.Get(), temp.Get())) FailPreparing(names, "copying the file into", error);
  WriteNewContents(names, temp.Get(), fileOfs, tap, data);
  // Flushed before the swap, so a crash after the renames cannot leave F empty.
  if (::fsync(temp.Get()) != 0) FailPreparing(names, "flushing", saveio::LastError());
  if (auto error = temp.Close()) FailPreparing(names, "closing", error);
  guard.Keep();
}

std::vector<uint8_t> ReadContents(const TSaveNames& names, int fd) {
  std::vector<uint8_t> contents;
  std::vector<uint8_t> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), off_t(contents.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(names.File, "the file cannot be read" + Reason(saveio::LastError()) + ". The file is unchanged.");
    if (n == 0) return contents;
    contents.insert(contents.end(), buffer.begin(), buffer.begin() + n);
  }
}

// Like PrepareTemp, with the new contents computed from the file as it is now.
void PrepareRewrittenTemp(const TSaveNames& names, const TNewContents& newContents) {
  struct stat info;
  TFd source = OpenSource(names, info);
  std::vector<uint8_t> contents;
  try {
    contents = newContents(ReadContents(names, source.Get()));
  } catch (const ESaveError&) {
    throw;
  } catch (const std::exception& error) {
    Fail(names.File, std::string(error.what()) + ". The file is unchanged.");
  }
  TFd temp = CreateTemp(names, info);
  TTempGuard guard(names.Temp);
  if (auto error = saveio::WriteAt(temp.Get(), 0, contents)) FailPreparing(names, "writing", error);
  if (::fsync(temp.Get()) != 0) FailPreparing(names, "flushing", saveio::LastError());
  if (auto error = temp.Close()) FailPreparing(names, "closing", error);
  guard.Keep();
}

void SwapIn(const TSaveNames& names, const TRenameFile& rename) {
  if (::unlink(names.Backup.c_str()) != 0 && errno != ENOENT)
    Fail(names.File, "the old backup " + Quoted(names.Backup) + " cannot be removed" + Reason(saveio::LastError()) +
                         ". The file is unchanged; the new contents are in " + Quoted(names.Temp) + ".");
  if (auto error = rename(names.File, names.Backup))
    Fail(names.File, "it cannot be renamed to " + Quoted(names.Backup) + Reason(error) +
                         ". The file is unchanged; the new contents are in " + Quoted(names.Temp) + ".");
  if (auto error = rename(names.Temp, names.File))
    Fail(names.File, Quoted(names.Temp) + " cannot be renamed to it" + Reason(error) +
                         ". The previous contents are in " + Quoted(names.Backup) + " and the new contents in " +
                         Quoted(names.Temp) + ".");
  saveio::SyncFolder(std::filesystem::path(names.File).parent_path().string());
}

}  // namespace

std::string SaveSiblingName(const std::string& fileName, const std::string& ext) {
  const std::size_t nameStart = fileName.rfind('/') == std::string::npos ? 0 : fileName.rfind('/') + 1;
  const std::size_t dot = fileName.rfind('.');
  const std::string bare = ext.starts_with('.') ? ext.substr(1) : ext;
  if (dot == std::string::npos || dot < nameStart) return fileName + "." + bare;
  return fileName.substr(0, dot + 1) + bare;
}

void SaveBack(const std::string& fileName, uint32_t fileOfs, bool tap, std::span<const uint8_t> data,
              const TRenameFile& rename) {
  if (fileName.empty()) throw ESaveError("Cannot save: no screen has been loaded from a file.");
  if (!IsScreen(data)) Fail(fileName, "there is no screen of 6912 bytes to write.");
  const TSaveNames names{fileName, SaveSiblingName(fileName, "BAK"), SaveSiblingName(fileName, "$$$")};
  PrepareTemp(names, fileOfs, tap, data);
  SwapIn(names, rename);
}

void SaveBack(const std::string& fileName, uint32_t fileOfs, bool tap, std::span<const uint8_t> data) {
  SaveBack(fileName, fileOfs, tap, data, saveio::RenameNoReplace);
}

void SaveBack(const std::string& fileName, const TNewContents& newContents, const TRenameFile& rename) {
  if (fileName.empty()) throw ESaveError("Cannot save: no screen has been loaded from a file.");
  const TSaveNames names{fileName, SaveSiblingName(fileName, "BAK"), SaveSiblingName(fileName, "$$$")};
  PrepareRewrittenTemp(names, newContents);
  SwapIn(names, rename);
}

void SaveBack(const std::string& fileName, const TNewContents& newContents) {
  SaveBack(fileName, newContents, saveio::RenameNoReplace);
}

void SaveBack(const TScreen& slot) {
  // Only a screen file and a TAP are written by offset alone; the other kinds
  // have their own writers, and this path would truncate or misplace them.
  if (slot.Kind != TFileKind::None && slot.Kind != TFileKind::ScreenFile && slot.Kind != TFileKind::Tap)
    Fail(slot.FileName, "this kind of file is not written by offset; save it through its own format.");
  SaveBack(slot.FileName, slot.FileOfs, slot.TAP, slot.Data);
}

}  // namespace tessel
