#include "foundation/file_handle.h"

#include <unistd.h>

namespace tessel {

void TFileHandle::Close() {
  if (vFd >= 0) ::close(std::exchange(vFd, -1));
}

}  // namespace tessel
