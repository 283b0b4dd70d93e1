#pragma once
// A read-only byte array that can share one buffer with others: a tape's
// blocks and the screens found in a file view the file's bytes instead of each
// holding a copy, which kept large tapes in memory two and three times over.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tessel {

class TSharedBytes {
 public:
  using value_type = uint8_t;
  using const_iterator = const uint8_t*;
  using iterator = const_iterator;

  TSharedBytes() = default;
  // Takes the bytes over; every slice of them shares them.
  explicit TSharedBytes(std::vector<uint8_t> bytes);
  // Views `bytes`, which `owner` keeps alive as long as any slice needs them.
  TSharedBytes(std::shared_ptr<const void> owner, std::span<const uint8_t> bytes)
      : vOwner(std::move(owner)), vView(bytes) {}
  TSharedBytes& operator=(std::vector<uint8_t> bytes) { return *this = TSharedBytes(std::move(bytes)); }

  // `count` bytes from `offset`, keeping the same buffer alive. Throws
  // std::out_of_range when they do not lie within this array.
  TSharedBytes Slice(std::size_t offset, std::size_t count) const;
  // The same as assigning Slice(offset, count) of `whole`, without touching
  // the buffer's owner count when this array already shares it: a walk over a
  // tape's blocks points one block at each in turn.
  void PointInto(const TSharedBytes& whole, std::size_t offset, std::size_t count);

  const uint8_t* data() const { return vView.data(); }
  std::size_t size() const { return vView.size(); }
  bool empty() const { return vView.empty(); }
  const uint8_t* begin() const { return vView.data(); }
  const uint8_t* end() const { return vView.data() + vView.size(); }
  const uint8_t& operator[](std::size_t i) const { return vView[i]; }
  const uint8_t& front() const { return vView.front(); }
  const uint8_t& back() const { return vView.back(); }
  std::span<const uint8_t> Span() const { return vView; }
  operator std::span<const uint8_t>() const { return vView; }
  // A copy of its own, for whoever keeps the bytes on their own.
  std::vector<uint8_t> ToVector() const { return {begin(), end()}; }

  friend bool operator==(const TSharedBytes& a, const TSharedBytes& b) { return std::ranges::equal(a.vView, b.vView); }
  friend bool operator==(const TSharedBytes& a, const std::vector<uint8_t>& b) {
    return std::ranges::equal(a.vView, b);
  }

 private:
  std::shared_ptr<const void> vOwner;
  std::span<const uint8_t> vView;
};

}  // namespace tessel
