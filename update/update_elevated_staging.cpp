#include "update/update_elevated_staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "foundation/delete_tree.h"
#include "foundation/file_handle.h"
#include "foundation/path_funcs.h"
#include "update/update_kill_tree.h"
#include "update/update_log.h"

namespace tessel {

namespace {

// A signed release is a few megabytes; anything far larger is no release.
constexpr off_t MaxReleaseBytes = off_t{512} << 20;

bool ElevatingUser(uid_t& uid) {
  for (const char* variable : {"PKEXEC_UID", "SUDO_UID"}) {
    const char* text = std::getenv(variable);
    if (!text || !*text) continue;
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    if (error != std::errc() || *end != '\0' || value == 0 || value > 0xFFFFFFFEul) return false;
    uid = uid_t(value);
    return true;
  }
  return false;
}

bool CopyOut(int from, const std::string& to) {
  TFileHandle out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out) return false;
  std::vector<uint8_t> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!WriteAll(out.Fd(), std::span(buffer).first(size_t(n)))) return false;
  }
  return fsync(out.Fd()) == 0;
}

// The user's signed download, opened without following a link, as long as it
// is that user's regular file of a plausible size.
bool OpenUserRelease(const std::string& staging, uid_t uid, TFileHandle& file, std::string& why) {
  struct stat info {};
  const std::string folder = ExcludeTrailingDelimiter(staging);
  if (folder.empty() || folder[0] != '/' || ::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != uid) {
    why = "the staging folder \"" + folder + "\" is not a folder of the user who asked";
    return false;
  }
  const std::string release = SignedReleaseFile(staging);
  file = TFileHandle(::open(release.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file || fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != uid ||
      info.st_size > MaxReleaseBytes) {
    why = "no signed download of the user's at \"" + release + "\"";
    return false;
  }
  return true;
}

}  // namespace

TElevatedStaging::~TElevatedStaging() {
  if (!Work.empty()) DeleteTree(Work, true, true);
}

bool TElevatedStaging::Prepare(const std::string& userStaging, const std::string& programName, const TVerify& verify,
                               const TUnpack& unpack, std::string& why) {
  uid_t uid = 0;
  if (!ElevatingUser(uid)) {
    why = "no user to act for (PKEXEC_UID, SUDO_UID)";
    return false;
  }
  TFileHandle release;
  if (!OpenUserRelease(userStaging, uid, release, why)) return false;
  char work[] = "/tmp/tessel-update-XXXXXX";
  if (!mkdtemp(work)) {
    why = std::string("no private folder: ") + std::strerror(errno);
    return false;
  }
  Work = std::string(work) + '/';
  const std::string copy = Work + "release", plain = Work + "unsigned";
  vTree = Work + "tree/";
  if (!CopyOut(release.Fd(), copy) || ::mkdir(vTree.c_str(), 0755) != 0) {
    why = std::string("cannot copy the signed download: ") + std::strerror(errno);
    return false;
  }
  if (!verify || !verify(copy, plain, why)) return false;
  if (IsZipFile(plain)) {
    if (!unpack || !unpack(plain, vTree, why)) return false;
  } else if (::rename(plain.c_str(), (vTree + programName).c_str()) != 0) {
    why = std::string("cannot place the program: ") + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::lstat((vTree + programName).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "the release holds no \"" + programName + "\"";
    return false;
  }
  return true;
}

}  // namespace tessel
