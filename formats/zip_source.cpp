#include "formats/zip_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tape/tape_errors.h"

namespace tessel {

namespace {

EInOutError SystemFailure(const char* what) { return EInOutError(std::string(what) + ": " + std::strerror(errno)); }

}  // namespace

TZipSource::TZipSource(int fd) : vFile(::fcntl(fd, F_DUPFD_CLOEXEC, 0)) {
  if (!vFile) throw SystemFailure("the archive cannot be read");
  struct stat st {};
  if (::fstat(vFile.Fd(), &st) != 0) throw SystemFailure("the archive cannot be read");
  vSize = uint64_t(st.st_size);
}

void TZipSource::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  if (!Holds(offset, out.size())) throw EInOutError(ZipPastTheEnd);
  if (!vFile) {
    if (!out.empty()) std::memcpy(out.data(), vBytes.data() + offset, out.size());
    return;
  }
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(vFile.Fd(), out.data() + done, out.size() - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SystemFailure("it cannot be read");
    // The file shrank under us since its size was taken.
    if (n == 0) throw EInOutError(ZipPastTheEnd);
    done += std::size_t(n);
  }
}

}  // namespace tessel
