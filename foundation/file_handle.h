#pragma once
// An owned POSIX file descriptor, closed when the handle goes.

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

}  // namespace tessel
