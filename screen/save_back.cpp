#include "screen/save_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "screen/save_file_io.h"
#include "screen/save_steps.h"

// The preparation of a save: F opened, locked and checked, and its new
// contents written whole into T = F.$$$ beside it. Until T is complete F and
// its backup are untouched, and a failure removes T. The backup and the swap
// that follow are in save_swap.cpp.

namespace tessel {

namespace savestep {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string Reason(std::error_code error) { return " (" + error.message() + ")"; }

void Fail(const std::string& fileName, const std::string& what) {
  throw ESaveError("Cannot save " + Quoted(fileName) + ": " + what);
}

bool SameFile(const struct stat& info, const std::string& name) {
  struct stat other;
  return ::lstat(name.c_str(), &other) == 0 && info.st_dev == other.st_dev && info.st_ino == other.st_ino;
}

void AfterStep(const TSaveHooks& hooks, const char* step) {
  if (hooks.AfterStep) hooks.AfterStep(step);
}

TTempGuard::~TTempGuard() {
  if (!vKept) ::unlink(vName.c_str());
}

}  // namespace savestep

namespace {

using saveio::TFd;
using namespace savestep;

// A link keeps linking: the file it leads to is saved, with its backup beside it.
TSaveNames NamesFor(const std::string& fileName) {
  const std::string file = saveio::FinalLinkTarget(fileName);
  return {file, BackupFileName(file), BackupTempFileName(file), SaveTempFileName(file)};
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

// Root may write any file, so for root a file without any write permission
// counts as write-protected, as it does for everyone else.
bool WriteProtected(const TSaveNames& names, const struct stat& info) {
  if (::geteuid() == 0) return (info.st_mode & 0222) == 0;
  return ::faccessat(AT_FDCWD, names.File.c_str(), W_OK, AT_EACCESS) != 0;
}

// In a folder with the sticky bit only a file's owner (or the folder's) may
// remove or replace it, which the save must do to F and an old backup: found
// out up front, not after T is written.
void RefuseStickyFolder(const TSaveNames& names, const struct stat& info) {
  const uid_t user = ::geteuid();
  const std::filesystem::path folder = std::filesystem::path(names.File).parent_path();
  struct stat folderInfo {};
  if (user == 0 || ::stat(folder.empty() ? "." : folder.c_str(), &folderInfo) != 0) return;
  if (!(folderInfo.st_mode & S_ISVTX) || folderInfo.st_uid == user) return;
  const std::string rule = " belongs to another user, and the folder has the sticky bit, which lets only the owner "
                           "replace it. The file is unchanged.";
  if (info.st_uid != user) Fail(names.File, "the file" + rule);
  struct stat backup {};
  if (::lstat(names.Backup.c_str(), &backup) == 0 && backup.st_uid != user)
    Fail(names.File, "its backup " + Quoted(names.Backup) + rule);
}

TFd OpenSource(const TSaveNames& names, struct stat& info) {
  TFd source = OpenLocked(names, info);
  // The swap only needs a writable folder; a read-only file must still stop it.
  if (WriteProtected(names, info)) Fail(names.File, "the file is write-protected.");
  RefuseStickyFolder(names, info);
  // T already leading to F itself (a hard link) would make F its own
  // temporary copy, and removing the stale T would be the save's first step.
  // B leading to F is what a save stopped after its backup link leaves, and
  // is fine: B already holds F's contents.
  if (SameFile(info, names.Temp))
    Fail(names.File,
         "the file would be its own temporary copy " + Quoted(names.Temp) + "; save it under another name first.");
  return source;
}

TFd CreateFileBeside(const std::string& name, const struct stat& sourceInfo) {
  return TFd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, sourceInfo.st_mode & 0777));
}

void RemoveStale(const TSaveNames& names, const std::string& name, const char* what) {
  if (::unlink(name.c_str()) != 0 && errno != ENOENT)
    Fail(names.File, std::string("the old ") + what + " " + Quoted(name) + " cannot be removed" +
                         Reason(saveio::LastError()) + ". The file is unchanged.");
}

TFd CreateTemp(const TSaveNames& names, const struct stat& sourceInfo) {
  // Leftovers of an earlier save that was stopped go first; a symbolic link
  // is removed, not followed, and a folder in the way stops the save.
  RemoveStale(names, names.Temp, "temporary file");
  RemoveStale(names, names.BackupTemp, "temporary backup");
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
  if (auto error = saveio::WriteAt(fd, fileOfs, data)) FailPreparing(names, "writing", error);
}

// A screen file is written whole, so it must still be as long as the screen
// loaded from it; anything else means it changed on disk since it was loaded.
void CheckScreenFileLength(const TSaveNames& names, const struct stat& info, uint32_t fileOfs, std::size_t length) {
  if (uint64_t(info.st_size) != uint64_t(fileOfs) + length)
    Fail(names.File, "the file is no longer " + std::to_string(uint64_t(fileOfs) + length) +
                         " bytes long; it has changed since it was loaded. The file is unchanged.");
}

// The number of F's names besides F and its backup.
nlink_t OtherNames(const TSaveNames& names, int source) {
  struct stat now {};
  if (::fstat(source, &now) != 0) return 1;
  return now.st_nlink - 1 - (SameFile(now, names.Backup) ? 1 : 0);
}

// The whole save of an opened, checked F: T is made complete, synced and on
// disk by Fill, then the backup and swap of save_swap.cpp put it in place. T
// is removed on every failure. Both locks (F's and T's) are held to the end.
void Save(const TSaveNames& names, const TFd& source, const struct stat& info, const TSaveHooks& hooks,
          TBackup backup, const std::function<void(int temp)>& fill) {
  AfterStep(hooks, "file opened");
  TFd temp = CreateTemp(names, info);
  TTempGuard guard(names.Temp);
  saveio::TryLock(temp.Get());
  const TFd tempLock(::dup(temp.Get()));
  // A new file belongs to the saver; one that cannot be given to F's owner
  // is not swapped in, F is written where it is instead.
  const bool ownerKept = saveio::KeepOwnerAndMode(temp.Get(), info);
  fill(temp.Get());
  // Flushed before the swap, so a crash after the rename cannot leave F empty.
  if (::fsync(temp.Get()) != 0) FailPreparing(names, "flushing", saveio::LastError());
  if (auto error = temp.Close()) FailPreparing(names, "closing", error);
  AfterStep(hooks, "temporary file written");
  BackupAndSwap(names, source.Get(), info, !ownerKept || OtherNames(names, source.Get()) > 0, backup, hooks, guard);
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

}  // namespace

std::string BackupFileName(const std::string& fileName) { return fileName + ".BAK"; }

std::string SaveTempFileName(const std::string& fileName) { return fileName + ".$$$"; }

std::string BackupTempFileName(const std::string& fileName) { return SaveTempFileName(BackupFileName(fileName)); }

void SaveBack(const std::string& fileName, uint32_t fileOfs, bool tap, std::span<const uint8_t> data,
              const TSaveHooks& hooks, TBackup backup) {
  if (fileName.empty()) throw ESaveError("Cannot save: no screen has been loaded from a file.");
  if (!IsScreen(data)) Fail(fileName, "there is no screen of 6912 bytes to write.");
  const TSaveNames names = NamesFor(fileName);
  struct stat info;
  const TFd source = OpenSource(names, info);
  if (!tap) CheckScreenFileLength(names, info, fileOfs, data.size());
  Save(names, source, info, hooks, backup, [&](int temp) {
    if (auto error = saveio::CopyContents(source.Get(), temp)) FailPreparing(names, "copying the file into", error);
    WriteNewContents(names, temp, fileOfs, tap, data);
  });
}

void SaveBack(const std::string& fileName, uint32_t fileOfs, bool tap, std::span<const uint8_t> data,
              const TRenameFile& rename) {
  SaveBack(fileName, fileOfs, tap, data, TSaveHooks{rename, {}});
}

void SaveBack(const std::string& fileName, uint32_t fileOfs, bool tap, std::span<const uint8_t> data,
              TBackup backup) {
  SaveBack(fileName, fileOfs, tap, data, TSaveHooks{}, backup);
}

// As above, with the new contents computed from the file as it is now; a
// file that cannot take the screen stops the save before T is made.
void SaveBack(const std::string& fileName, const TNewContents& newContents, const TSaveHooks& hooks,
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
  Save(names, source, info, hooks, backup, [&](int temp) {
    if (auto error = saveio::WriteAt(temp, 0, contents)) FailPreparing(names, "writing", error);
  });
}

void SaveBack(const std::string& fileName, const TNewContents& newContents, TBackup backup) {
  SaveBack(fileName, newContents, TSaveHooks{}, backup);
}

void SaveBack(const TScreen& slot) {
  // Only a screen file and a TAP are written by offset alone; the other kinds
  // have their own writers, and this path would truncate or misplace them.
  if (slot.Kind != TFileKind::None && slot.Kind != TFileKind::ScreenFile && slot.Kind != TFileKind::Tap)
    Fail(slot.FileName, "this kind of file is not written by offset; save it through its own format.");
  SaveBack(slot.FileName, slot.FileOfs, slot.TAP, slot.Data);
}

}  // namespace tessel
