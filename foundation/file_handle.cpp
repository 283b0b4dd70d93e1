#include "foundation/file_handle.h"

#include <unistd.h>

#include <cerrno>

namespace tessel {

void TFileHandle::Close() {
  if (vFd >= 0) ::close(std::exchange(vFd, -1));
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    bytes = bytes.subspan(size_t(n));
  }
  return true;
}

}  // namespace tessel
