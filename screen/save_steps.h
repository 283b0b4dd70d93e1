#pragma once
// The pieces a save is made of, shared by the preparation (save_back.cpp) and
// the backup and swap (save_swap.cpp). Not for use outside the save.

#include <sys/stat.h>

#include <string>
#include <system_error>

#include "screen/save_back.h"

namespace tessel::savestep {

// F, its backup B, B's temporary name and F's temporary copy T.
struct TSaveNames {
  std::string File, Backup, BackupTemp, Temp;
};

std::string Quoted(const std::string& name);
std::string Reason(std::error_code error);
[[noreturn]] void Fail(const std::string& fileName, const std::string& what);

// Name is another name of the file Info describes (a hard link to it).
bool SameFile(const struct stat& info, const std::string& name);

void AfterStep(const TSaveHooks& hooks, const char* step);

// Removes T on every way out of a save unless T has become F.
class TTempGuard {
 public:
  explicit TTempGuard(std::string name) : vName(std::move(name)) {}
  TTempGuard(const TTempGuard&) = delete;
  TTempGuard& operator=(const TTempGuard&) = delete;
  ~TTempGuard();
  void Keep() { vKept = true; }

 private:
  std::string vName;
  bool vKept = false;
};

// Makes B a whole copy of F's current contents (with KeepExisting, only where
// there is no B yet), then puts T's contents under F's name: by renaming T
// over F, or, with InPlace, by writing them over F (which then keeps its
// inode, owner and other names). Source is F, open.
void BackupAndSwap(const TSaveNames& names, int source, const struct stat& info, bool inPlace, TBackup backup,
                   const TSaveHooks& hooks, TTempGuard& temp);

}  // namespace tessel::savestep
