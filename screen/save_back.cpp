#include "screen/save_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "screen/save_file_io.h"

// A save never writes F in place while F has one name. With B = F.BAK and
// T = F.$$$ beside it, what is on disk when a step fails:
//
//   step                                   F          B               T
//   open and lock F                        unchanged  unchanged       not made
//   remove a stale T, create T, copy F     unchanged  unchanged       removed
//   check the tape block, write, truncate  unchanged  unchanged       removed
//   fsync and close T                      unchanged  unchanged       removed
//   delete B                               unchanged  unchanged       new contents
//   rename F to B                          unchanged  gone            new contents
//   rename T to F                          absent     old contents    new contents
//   (success)                              new        old contents    absent
//
// A file with several hard links would be split by the renames, so it is
// rewritten where it is instead, once B holds a synced copy of it:
//
//   delete B, copy F to B, fsync B         unchanged  gone or partial new contents
//   write T's bytes over F, fsync F        damaged    old contents    new contents
//   (success)                              new        old contents    absent
//
// So whatever stops a save, even a kill or a crash, F or B holds a whole
// version. Every failure throws ESaveError saying where the contents are.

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

// A link keeps linking: the file it leads to is saved, with its backup beside it.
TSaveNames NamesFor(const std::string& fileName) {
  const std::string file = saveio::FinalLinkTarget(fileName);
  return {file, BackupFileName(file), SaveTempFileName(file)};
}

bool SameFile(const struct stat& a, const std::string& name) {
  struct stat b;
  return ::lstat(name.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void FailBusy(const TSaveNames& names) {
  Fail(names.File, "the file is being saved by another program. It is unchanged; save again when that has finished.");
}

// The T of a save that runs right now is locked; a stale one is not.
bool TempLockedByAnotherSave(const std::string& temp) {
  const TFd fd(::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  return fd.IsOpen() && !saveio::TryLock(fd.Get());
}

// Two saves of one file must not run together: each would take the other's T
// and B for leftovers and remove them. A save holds a lock on F from its start
// to its end, and one on T, which becomes F in the swap; whoever finds either
// locked stops at once. F found gone, or replaced after it was opened, is a
// swap of another save in progress or just finished: look again.
TFd OpenLocked(const TSaveNames& names, struct stat& info) {
  for (int attempt = 0;; ++attempt) {
    TFd source(::open(names.File.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.IsOpen()) {
      const auto error = saveio::LastError();
      const bool missing = error == std::errc::no_such_file_or_directory;
      if (missing && TempLockedByAnotherSave(names.Temp)) FailBusy(names);
      if (missing && attempt < 2) continue;
      if (missing) Fail(names.File, "the file does not exist.");
      Fail(names.File, "the file cannot be opened" + Reason(error) + ".");
    }
    if (!saveio::TryLock(source.Get())) FailBusy(names);
    if (::fstat(source.Get(), &info) != 0)
      Fail(names.File, "the file cannot be examined" + Reason(saveio::LastError()) + ".");
    if (!S_ISREG(info.st_mode)) Fail(names.File, "it is not a regular file.");
    struct stat now;
    if (::stat(names.File.c_str(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino) return source;
    if (attempt >= 2) FailBusy(names);
  }
}

TFd OpenSource(const TSaveNames& names, struct stat& info) {
  TFd source = OpenLocked(names, info);
  // The swap only needs a writable folder; a read-only file must still stop it.
  if (::access(names.File.c_str(), W_OK) != 0) Fail(names.File, "the file is write-protected.");
  // B or T already leading to F itself (a hard link) would make F its own
  // backup or temporary copy, and the swap would destroy the previous contents.
  if (SameFile(info, names.Backup))
    Fail(names.File,
         "the file would be its own backup " + Quoted(names.Backup) + "; save it under another name first.");
  if (SameFile(info, names.Temp))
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

TFd CreateFileBeside(const std::string& name, const struct stat& sourceInfo) {
  const mode_t permissions = sourceInfo.st_mode & 0777;
  TFd file(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions));
  // The umask must not narrow what the file allowed before; a failure here
  // only leaves the narrower permissions.
  if (file.IsOpen()) ::fchmod(file.Get(), permissions);
  return file;
}

TFd CreateTemp(const TSaveNames& names, const struct stat& sourceInfo) {
  // A stale T from an earlier failed save goes first; a symbolic link is
  // removed, not followed, and a folder in the way stops the save.
  if (::unlink(names.Temp.c_str()) != 0 && errno != ENOENT)
    Fail(names.File, "the old temporary file " + Quoted(names.Temp) + " cannot be removed" +
                         Reason(saveio::LastError()) + ". The file is unchanged.");
  TFd temp = CreateFileBeside(names.Temp, sourceInfo);
  if (!temp.IsOpen())
    Fail(names.File, "the temporary file " + Quoted(names.Temp) + " cannot be created" + Reason(saveio::LastError()) +
                         ". The file is unchanged.");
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

// Leaves T complete, synced and on disk, or throws with T removed. Fill
// writes T's contents. The result holds T's lock for the rest of the save.
TFd PrepareTemp(const TSaveNames& names, const struct stat& info, const std::function<void(int temp)>& fill) {
  TFd temp = CreateTemp(names, info);
  TTempGuard guard(names.Temp);
  saveio::TryLock(temp.Get());
  TFd lock(::dup(temp.Get()));
  fill(temp.Get());
  // Flushed before the swap, so a crash after the renames cannot leave F empty.
  if (::fsync(temp.Get()) != 0) FailPreparing(names, "flushing", saveio::LastError());
  if (auto error = temp.Close()) FailPreparing(names, "closing", error);
  guard.Keep();
  return lock;
}

std::string NewContentsIn(const TSaveNames& names) {
  return ". The file is unchanged; the new contents are in " + Quoted(names.Temp) + ".";
}

void RemoveOldBackup(const TSaveNames& names) {
  if (::unlink(names.Backup.c_str()) != 0 && errno != ENOENT)
    Fail(names.File, "the old backup " + Quoted(names.Backup) + " cannot be removed" + Reason(saveio::LastError()) +
                         NewContentsIn(names));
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

void SwapIn(const TSaveNames& names, const TRenameFile& rename) {
  RemoveOldBackup(names);
  if (auto error = rename(names.File, names.Backup))
    Fail(names.File, "it cannot be renamed to " + Quoted(names.Backup) + Reason(error) + NewContentsIn(names));
  if (auto error = rename(names.Temp, names.File))
    Fail(names.File, Quoted(names.Temp) + " cannot be renamed to it" + Reason(error) +
                         ". The previous contents are in " + Quoted(names.Backup) + " and the new contents in " +
                         Quoted(names.Temp) + ".");
  saveio::SyncFolder(std::filesystem::path(names.File).parent_path().string());
}

void CopyToBackup(const TSaveNames& names, int source, const struct stat& info) {
  RemoveOldBackup(names);
  TFd backup = CreateFileBeside(names.Backup, info);
  const bool created = backup.IsOpen();
  std::error_code error = created ? saveio::CopyContents(source, backup.Get()) : saveio::LastError();
  if (!error && ::fsync(backup.Get()) != 0) error = saveio::LastError();
  if (!error) error = backup.Close();
  if (!error) return;
  if (created) ::unlink(names.Backup.c_str());
  Fail(names.File,
       "copying it to the backup " + Quoted(names.Backup) + " failed" + Reason(error) + NewContentsIn(names));
}

// Every name of a hard-linked file must see the new contents, so it is
// written over where it is — after its backup is a whole, synced copy (or
// when the backup of this run is kept, after that).
void RewriteInPlace(const TSaveNames& names, int source, const struct stat& info, bool makeBackup) {
  if (makeBackup) CopyToBackup(names, source, info);
  TFd target(::open(names.File.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  TFd temp(::open(names.Temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::error_code error = target.IsOpen() && temp.IsOpen() ? std::error_code() : saveio::LastError();
  struct stat tempInfo {};
  if (!error && ::fstat(temp.Get(), &tempInfo) != 0) error = saveio::LastError();
  if (!error) error = saveio::CopyContents(temp.Get(), target.Get());
  if (!error && ::ftruncate(target.Get(), tempInfo.st_size) != 0) error = saveio::LastError();
  if (!error && ::fsync(target.Get()) != 0) error = saveio::LastError();
  if (!error) error = target.Close();
  if (error)
    Fail(names.File, "writing the new contents into it failed" + Reason(error) + ". The previous contents are in " +
                         Quoted(names.Backup) + " and the new contents in " + Quoted(names.Temp) + ".");
  ::unlink(names.Temp.c_str());
  saveio::SyncFolder(std::filesystem::path(names.File).parent_path().string());
}

bool BackupExists(const TSaveNames& names) {
  struct stat info;
  return ::lstat(names.Backup.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The backup of an earlier save in this run stays: T replaces F in one rename,
// so F is whole at every moment.
void ReplaceKeepingBackup(const TSaveNames& names) {
  if (::rename(names.Temp.c_str(), names.File.c_str()) != 0)
    Fail(names.File, Quoted(names.Temp) + " cannot be renamed to it" + Reason(saveio::LastError()) +
                         NewContentsIn(names));
  saveio::SyncFolder(std::filesystem::path(names.File).parent_path().string());
}

// The prepared T takes F's place: by the renames, or written over F where F
// has other names too.
void SwapOrRewrite(const TSaveNames& names, int source, const struct stat& info, const TRenameFile& rename,
                   TBackup backup) {
  const bool makeBackup = backup == TBackup::Make || !BackupExists(names);
  if (info.st_nlink > 1)
    RewriteInPlace(names, source, info, makeBackup);
  else if (makeBackup)
    SwapIn(names, rename);
  else
    ReplaceKeepingBackup(names);
}

}  // namespace

std::string BackupFileName(const std::string& fileName) { return fileName + ".BAK"; }

std::string SaveTempFileName(const std::string& fileName) { return fileName + ".$$$"; }

void SaveBack(const std::string& fileName, uint32_t fileOfs, bool tap, std::span<const uint8_t> data,
              const TRenameFile& rename, TBackup backup) {
  if (fileName.empty()) throw ESaveError("Cannot save: no screen has been loaded from a file.");
  if (!IsScreen(data)) Fail(fileName, "there is no screen of 6912 bytes to write.");
  const TSaveNames names = NamesFor(fileName);
  struct stat info;
  // Both locks are held until the save has returned.
  const TFd source = OpenSource(names, info);
  const TFd tempLock = PrepareTemp(names, info, [&](int temp) {
    if (auto error = saveio::CopyContents(source.Get(), temp)) FailPreparing(names, "copying the file into", error);
    WriteNewContents(names, temp, fileOfs, tap, data);
  });
  SwapOrRewrite(names, source.Get(), info, rename, backup);
}

void SaveBack(const std::string& fileName, uint32_t fileOfs, bool tap, std::span<const uint8_t> data,
              TBackup backup) {
  SaveBack(fileName, fileOfs, tap, data, saveio::RenameNoReplace, backup);
}

// As above, with the new contents computed from the file as it is now; a
// file that cannot take the screen stops the save before T is made.
void SaveBack(const std::string& fileName, const TNewContents& newContents, const TRenameFile& rename,
              TBackup backup) {
  if (fileName.empty()) throw ESaveError("Cannot save: no screen has been loaded from a file.");
  const TSaveNames names = NamesFor(fileName);
  struct stat info;
  const TFd source = OpenSource(names, info);
  std::vector<uint8_t> contents;
  try {
    contents = newContents(ReadContents(names, source.Get()));
  } catch (const ESaveError&) {
    throw;
  } catch (const std::exception& error) {
    Fail(names.File, std::string(error.what()) + ". The file is unchanged.");
  }
  const TFd tempLock = PrepareTemp(names, info, [&](int temp) {
    if (auto error = saveio::WriteAt(temp, 0, contents)) FailPreparing(names, "writing", error);
  });
  SwapOrRewrite(names, source.Get(), info, rename, backup);
}

void SaveBack(const std::string& fileName, const TNewContents& newContents, TBackup backup) {
  SaveBack(fileName, newContents, saveio::RenameNoReplace, backup);
}

void SaveBack(const TScreen& slot) {
  // Only a screen file and a TAP are written by offset alone; the other kinds
  // have their own writers, and this path would truncate or misplace them.
  if (slot.Kind != TFileKind::None && slot.Kind != TFileKind::ScreenFile && slot.Kind != TFileKind::Tap)
    Fail(slot.FileName, "this kind of file is not written by offset; save it through its own format.");
  SaveBack(slot.FileName, slot.FileOfs, slot.TAP, slot.Data);
}

}  // namespace tessel
