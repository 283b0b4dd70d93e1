#include "update/update_install_helper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "foundation/delete_tree.h"
#include "foundation/file_handle.h"
#include "foundation/path_funcs.h"
#include "foundation/version_block.h"
#include "update/release_signature.h"
#include "update/release_signature_file.h"
#include "update/update_folder_entries.h"
#include "update/update_handover.h"
#include "update/update_kill_tree.h"
#include "update/update_version.h"
#include "update/zip_errors.h"
#include "update/zip_extract.h"

namespace tessel {

namespace {

TInstallOutcome Refused(std::string why, std::string version = {}) {
  return TInstallOutcome{false, std::move(version), std::move(why)};
}

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Only an installation that root alone may change needs the helper; one that
// others may write is no business of root's.
bool IsRootsFolder(const std::string& folder) {
  struct stat info {};
  return ::lstat(ExcludeTrailingDelimiter(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == 0 && (info.st_mode & 022) == 0;
}

std::string InstalledVersion(const std::string& program) {
  struct stat info {};
  if (::lstat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != 0) return {};
  try {
    return GetFileInfo(program).ProductVersion;
  } catch (...) {
    return {};
  }
}

void RemoveStaleWork(const std::string& installFolder) {
  std::vector<TFolderEntry> entries;
  if (!ListFolder(installFolder, entries)) return;
  for (const TFolderEntry& entry : entries) {
    struct stat info {};
    if (entry.Folder && entry.Name.starts_with(InstallWorkPrefix) &&
        ::lstat((installFolder + entry.Name).c_str(), &info) == 0 && info.st_uid == 0)
      DeleteTree(installFolder + entry.Name, true, true);
  }
}

bool CopyOut(int from, const std::string& to, uint64_t maxBytes) {
  TFileHandle out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out) return false;
  std::vector<uint8_t> buffer(1 << 16);
  uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    // The user can make the file grow after it was looked at.
    total += uint64_t(n);
    if (total > maxBytes) {
      errno = EFBIG;
      return false;
    }
    if (!WriteAll(out.Fd(), std::span(buffer).first(size_t(n)))) return false;
  }
  return fsync(out.Fd()) == 0;
}

// Root's working folder inside the installation, removed when it goes.
class TWorkFolder {
 public:
  explicit TWorkFolder(const std::string& installFolder) {
    std::string name = installFolder + InstallWorkPrefix + "XXXXXX";
    if (::mkdtemp(name.data())) vPath = name + '/';
  }
  ~TWorkFolder() {
    if (!vPath.empty()) DeleteTree(vPath, true, true);
  }
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;
  const std::string& Path() const { return vPath; }

 private:
  std::string vPath;
};

// Unpacks the checked release into Tree: a ZIP, or the program file itself.
bool Unpack(const std::string& plain, const std::string& tree, std::string& why) {
  if (!IsZipFile(plain)) {
    if (::rename(plain.c_str(), (tree + InstalledProgramName).c_str()) == 0) return true;
    why = ErrnoText("the program cannot be placed");
    return false;
  }
  try {
    TestZipFile(plain);
    ExtractZipFile(plain, tree);
    return true;
  } catch (const EZipError& e) {
    why = e.what();
    return false;
  }
}

bool IsRegularFile(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Each file made root's and complete on disk before a rename puts it in place.
bool PutInPlace(const std::string& tree, const std::string& installFolder, std::string& why) {
  for (const char* name : InstalledFileNames) {
    const std::string from = tree + name;
    if (!IsRegularFile(from)) continue;
    TFileHandle file(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file || fchown(file.Fd(), 0, 0) != 0 || fchmod(file.Fd(), 0755) != 0 || fsync(file.Fd()) != 0 ||
        ::rename(from.c_str(), (installFolder + name).c_str()) != 0) {
      why = ErrnoText(std::string("\"") + name + "\" cannot be installed");
      return false;
    }
  }
  TFileHandle folder(::open(installFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) fsync(folder.Fd());
  return true;
}

}  // namespace

TInstallOutcome InstallRelease(const TInstallRequest& request) {
  const std::string install = IncludeTrailingDelimiter(request.InstallFolder);
  if (!IsRootsFolder(install)) return Refused("the installation \"" + install + "\" is not a folder only root may write");
  const std::string installed = InstalledVersion(install + InstalledProgramName);
  if (installed.empty()) return Refused("\"" + install + InstalledProgramName + "\" is no installed program of root's");
  TFileHandle download;
  std::string why;
  if (request.HandOverBase.empty()) return Refused("the user has no folder to take the update from");
  if (!OpenHandOverRelease(request.HandOverBase, request.User, ReleaseSizeLimit, download, why)) return Refused(why);

  RemoveStaleWork(install);
  const TWorkFolder work(install);
  if (work.Path().empty()) return Refused(ErrnoText("no working folder in \"" + install + "\""));
  const std::string copy = work.Path() + "release", plain = work.Path() + "unsigned", tree = work.Path() + "tree/";
  if (!CopyOut(download.Fd(), copy, ReleaseSizeLimit)) return Refused(ErrnoText("the download cannot be copied"));
  download.Close();
  const TSignatureCheck check = CopyReleaseContent(copy, plain, request.TrustedKey);
  if (!check) return Refused("the download failed the signature check: " + check.Reason);
  if (VersionNumber(check.Version) <= VersionNumber(installed))
    return Refused("the update is version " + check.Version + ", not newer than the installed " + installed,
                   check.Version);
  if (!request.ExpectedVersion.empty() && request.ExpectedVersion != check.Version)
    return Refused("the update is version " + check.Version + ", not " + request.ExpectedVersion, check.Version);
  if (::mkdir(tree.c_str(), 0755) != 0) return Refused(ErrnoText("no folder to unpack into"), check.Version);
  if (!Unpack(plain, tree, why)) return Refused(why, check.Version);
  if (!IsRegularFile(tree + InstalledProgramName))
    return Refused(std::string("the release holds no \"") + InstalledProgramName + "\"", check.Version);
  if (!PutInPlace(tree, install, why)) return Refused(why, check.Version);
  return TInstallOutcome{true, check.Version, {}};
}

}  // namespace tessel
