#pragma once
// An owned POSIX file descriptor, closed when the handle goes, and writing
// whole byte runs to a descriptor.

#include <cstdint>
#include <span>
#include <utility>

namespace tessel {

class TFileHandle {
 public:
  TFileHandle() = default;
  explicit TFileHandle(int fd) : vFd(fd) {}
  ~TFileHandle() { Close(); }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  TFileHandle(TFileHandle&& other) noexcept : vFd(std::exchange(other.vFd, -1)) {}
  TFileHandle& operator=(TFileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      vFd = std::exchange(other.vFd, -1);
    }
    return *this;
  }

  int Fd() const { return vFd; }
  bool IsValid() const { return vFd >= 0; }
  explicit operator bool() const { return IsValid(); }
  int Release() { return std::exchange(vFd, -1); }
  void Close();

 private:
  int vFd = -1;
};

// Writes all of Bytes to Fd, going on after interrupted and short writes.
// False with errno set when a write fails (ENOSPC when the file takes no more).
bool WriteAll(int fd, std::span<const uint8_t> bytes);

}  // namespace tessel
