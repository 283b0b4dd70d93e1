#include "tape/shared_bytes.h"

#include <stdexcept>
#include <string>

namespace tessel {

namespace {

void RequireWithin(std::size_t size, std::size_t offset, std::size_t count) {
  if (offset > size || count > size - offset)
    throw std::out_of_range("bytes " + std::to_string(offset) + " to " + std::to_string(offset + count) +
                            " lie outside an array of " + std::to_string(size));
}

}  // namespace

TSharedBytes::TSharedBytes(std::vector<uint8_t> bytes) {
  auto owner = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  vView = *owner;
  vOwner = std::move(owner);
}

TSharedBytes TSharedBytes::Slice(std::size_t offset, std::size_t count) const {
  RequireWithin(size(), offset, count);
  TSharedBytes slice;
  slice.vOwner = vOwner;
  slice.vView = vView.subspan(offset, count);
  return slice;
}

void TSharedBytes::PointInto(const TSharedBytes& whole, std::size_t offset, std::size_t count) {
  RequireWithin(whole.size(), offset, count);
  if (vOwner != whole.vOwner) vOwner = whole.vOwner;
  vView = whole.vView.subspan(offset, count);
}

}  // namespace tessel
