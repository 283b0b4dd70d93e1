#include "update/release_signature_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/file_handle.h"

namespace tessel {

namespace {

TSignatureCheck FileFailure(const std::string& what, int error) {
  return TSignatureCheck{TSignatureStatus::FileError, what + ": " + std::strerror(error), 0, {}};
}

// O_NONBLOCK keeps a FIFO planted under the name from stalling the open; it
// changes nothing for a regular file.
TFileHandle OpenRelease(const std::string& fileName, int access, TSignatureCheck& failure) {
  TFileHandle file(::open(fileName.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) {
    failure = FileFailure("it cannot be opened", errno);
    return file;
  }
  struct stat info {};
  if (fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
    failure = TSignatureCheck{TSignatureStatus::FileError, "it is not a regular file", 0, {}};
    return TFileHandle();
  }
  return file;
}

// Reads to the end, however long the file said it was, up to the limit.
std::optional<std::vector<uint8_t>> ReadToEnd(int fd, TSignatureCheck& failure) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  while (true) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) return bytes;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = FileFailure("it cannot be read", errno);
      return std::nullopt;
    }
    if (bytes.size() + size_t(n) > ReleaseSizeLimit) {
      failure = TSignatureCheck{TSignatureStatus::FileError,
                                "it is larger than " + std::to_string(ReleaseSizeLimit) + " bytes", 0, {}};
      return std::nullopt;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

// Opens, reads and verifies; Bytes holds the file when the check is valid.
TSignatureCheck ReadAndVerify(const std::string& fileName, int access, std::span<const uint8_t> publicKey,
                              TFileHandle& file, std::vector<uint8_t>& bytes) {
  TSignatureCheck failure;
  file = OpenRelease(fileName, access, failure);
  if (!file) return failure;
  std::optional<std::vector<uint8_t>> read = ReadToEnd(file.Fd(), failure);
  if (!read) return failure;
  bytes = std::move(*read);
  return VerifyRelease(bytes, publicKey);
}

}  // namespace

TSignatureCheck VerifyReleaseFile(const std::string& fileName, std::span<const uint8_t> publicKey) {
  TFileHandle file;
  std::vector<uint8_t> bytes;
  return ReadAndVerify(fileName, O_RDONLY, publicKey, file, bytes);
}

TSignatureCheck StripReleaseFile(const std::string& fileName, std::span<const uint8_t> publicKey) {
  TFileHandle file;
  std::vector<uint8_t> bytes;
  TSignatureCheck check = ReadAndVerify(fileName, O_RDWR, publicKey, file, bytes);
  if (!check) return check;
  if (ftruncate(file.Fd(), off_t(check.ContentSize)) != 0) return FileFailure("its signature cannot be cut off", errno);
  if (fsync(file.Fd()) != 0) return FileFailure("it cannot be synced", errno);
  return check;
}

TSignatureCheck CopyReleaseContent(const std::string& from, const std::string& to, std::span<const uint8_t> publicKey,
                                   unsigned mode) {
  TFileHandle source;
  std::vector<uint8_t> bytes;
  TSignatureCheck check = ReadAndVerify(from, O_RDONLY, publicKey, source, bytes);
  if (!check) return check;
  TFileHandle target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!target) return FileFailure("\"" + to + "\" cannot be created", errno);
  const std::span<const uint8_t> content(bytes.data(), size_t(check.ContentSize));
  if (!WriteAll(target.Fd(), content) || fsync(target.Fd()) != 0) {
    const int error = errno;
    target.Close();
    ::unlink(to.c_str());
    return FileFailure("\"" + to + "\" cannot be written", error);
  }
  return check;
}

}  // namespace tessel
