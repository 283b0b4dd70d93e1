#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "screen/save_file_io.h"
#include "screen/save_steps.h"

// What is on disk when a save stops after one of these steps, with T = F.$$$
// prepared and synced (the preparation is in save_back.cpp), B = F.BAK and
// B0 the backup of an earlier save:
//
//   step                                     F        B                T
//   link F to B (there was no B)             old      old (F itself)   new
//   or: link or copy F to B.$$$, fsync it    old      B0               new
//       rename B.$$$ over B                  old      old              new
//   rename T over F                          new      old              absent
//
// A file rewritten where it is (other hard links, or an owner the saver cannot
// give a new file):
//
//   copy F to B.$$$, fsync, rename over B    old      B0, then old     new
//   write T's bytes over F, fsync F          damaged  old              new
//   remove T                                 new      old              absent
//
// So F is under its own name at every moment, whole, unless it is written in
// place; B is never removed before a whole new backup replaces it in one
// rename. A failed step removes what it made and T.

namespace tessel::savestep {

namespace {

using saveio::TFd;

std::error_code Rename(const TSaveHooks& hooks, const std::string& from, const std::string& to) {
  if (hooks.Rename) return hooks.Rename(from, to);
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : saveio::LastError();
}

[[noreturn]] void FailBackup(const TSaveNames& names, std::error_code error) {
  Fail(names.File, "its backup " + Quoted(names.Backup) + " cannot be made" + Reason(error) +
                       ". The file is unchanged, and so is its old backup.");
}

// A second name costs no room and is never half made.
bool LinkFileTo(const TSaveNames& names, const std::string& name) {
  return ::link(names.File.c_str(), name.c_str()) == 0;
}

std::error_code CopyFileTo(int source, const std::string& name, const struct stat& info) {
  TFd copy(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 0777));
  if (!copy.IsOpen()) return saveio::LastError();
  saveio::KeepOwnerAndMode(copy.Get(), info);
  std::error_code error = saveio::CopyContents(source, copy.Get());
  if (!error && ::fsync(copy.Get()) != 0) error = saveio::LastError();
  if (!error) error = copy.Close();
  if (error) ::unlink(name.c_str());
  return error;
}

// MayLink: B may be another name of F, because F itself is never written.
void MakeBackup(const TSaveNames& names, int source, const struct stat& info, bool mayLink,
                const TSaveHooks& hooks) {
  // A save stopped right after the link below left B as F's second name: it
  // already holds F's contents.
  if (mayLink && SameFile(info, names.Backup)) return;
  if (mayLink && LinkFileTo(names, names.Backup)) {
    AfterStep(hooks, "backup linked");
    return;
  }
  // An old backup (or a file system without hard links): the new backup is
  // made whole under its own name, then replaces the old one in one rename.
  if (::unlink(names.BackupTemp.c_str()) != 0 && errno != ENOENT) FailBackup(names, saveio::LastError());
  if (!(mayLink && LinkFileTo(names, names.BackupTemp)))
    if (auto error = CopyFileTo(source, names.BackupTemp, info)) FailBackup(names, error);
  AfterStep(hooks, "backup prepared");
  if (auto error = Rename(hooks, names.BackupTemp, names.Backup)) {
    ::unlink(names.BackupTemp.c_str());
    FailBackup(names, error);
  }
  AfterStep(hooks, "backup replaced");
}

void RenameOver(const TSaveNames& names, const TSaveHooks& hooks, TTempGuard& temp) {
  if (auto error = Rename(hooks, names.Temp, names.File))
    Fail(names.File, "the new contents cannot take its place" + Reason(error) +
                         ". The file is unchanged, and its backup " + Quoted(names.Backup) + " holds the same.");
  temp.Keep();
  AfterStep(hooks, "renamed over the file");
}

// Every name of a hard-linked file must see the new contents, and a file the
// saver cannot give to its owner must stay that owner's: such a file is
// written over where it is.
void RewriteInPlace(const TSaveNames& names, const TSaveHooks& hooks) {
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
    Fail(names.File, "writing the new contents into it failed" + Reason(error) + ". Its previous contents are in " +
                         Quoted(names.Backup) + ".");
  AfterStep(hooks, "written in place");
}

}  // namespace

void BackupAndSwap(const TSaveNames& names, int source, const struct stat& info, bool inPlace, TBackup backup,
                   const TSaveHooks& hooks, TTempGuard& temp) {
  // A backup made earlier in this run stays: it holds the file as it was
  // before the run. Only a regular file counts; one that was deleted is made anew.
  struct stat kept {};
  const bool keep = backup == TBackup::KeepExisting && ::lstat(names.Backup.c_str(), &kept) == 0 &&
                    S_ISREG(kept.st_mode) && !SameFile(info, names.Backup);
  if (!keep) MakeBackup(names, source, info, !inPlace, hooks);
  if (inPlace)
    RewriteInPlace(names, hooks);
  else
    RenameOver(names, hooks, temp);
  saveio::SyncFolder(std::filesystem::path(names.File).parent_path().string());
}

}  // namespace tessel::savestep
