#pragma once
// The blocks of a tape, kept as places in the tape's one buffer.
//
// A tape of tiny blocks would take many times its size if every block were an
// object of its own, so the blocks are not kept as objects: a TAP tape keeps
// where every 32nd block starts and finds the others by their length words, a
// TZX tape keeps where each data block stands. A block's object is made when
// it is asked for by number and then lives as long as the tape, so pointers to
// it stay valid and equal. Walking the blocks (begin to end) makes none: the
// walk shows each block in an object of its own that the next step reuses.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "tape/shared_bytes.h"
#include "tape/tap_block.h"

namespace tessel {

class TTapBlocks {
 public:
  // Where a block stands in the buffer: its flag byte and the count of its
  // flag, data and checksum bytes (a TAP block's length word; a TZX turbo
  // block may hold more).
  struct TPlace {
    std::size_t Flag = 0;
    std::size_t Length = 0;
  };

  class TWalk {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TTAPBlock;
    using difference_type = std::ptrdiff_t;
    using pointer = const TTAPBlock*;
    using reference = const TTAPBlock&;

    TWalk() = default;
    // Valid until the walk moves on: a block to keep is asked for by number.
    const TTAPBlock& operator*() const { return vIsHeader ? static_cast<const TTAPBlock&>(vHeader) : vData; }
    const TTAPBlock* operator->() const { return &**this; }
    TWalk& operator++();
    TWalk operator++(int);
    bool operator==(const TWalk& other) const { return vIndex == other.vIndex; }
    std::size_t Index() const { return vIndex; }  // 0-based

   private:
    friend class TTapBlocks;
    TWalk(const TTapBlocks& blocks, std::size_t index);
    void Show();

    const TTapBlocks* vBlocks = nullptr;
    std::size_t vIndex = 0;
    TPlace vPlace;
    bool vIsHeader = false;
    THeaderBlock vHeader;
    TDataBlock vData;
  };

  TTapBlocks();
  ~TTapBlocks();
  TTapBlocks(TTapBlocks&&) noexcept;
  TTapBlocks& operator=(TTapBlocks&&) noexcept;

  std::size_t size() const { return vCount; }
  bool empty() const { return vCount == 0; }
  // Block i (0-based), made on the first request and kept. Throws std::out_of_range.
  const TTAPBlock& operator[](std::size_t i) const;
  TWalk begin() const { return TWalk(*this, 0); }
  TWalk end() const { return TWalk(*this, vCount); }
  // A walk that starts at block i (0-based; end() when i is past the last): a
  // look at one block that keeps nothing.
  TWalk At(std::size_t i) const { return TWalk(*this, std::min(i, vCount)); }
  TPlace PlaceOf(std::size_t i) const;

  // For the readers: the buffer the blocks stand in (its offset 0 is stream
  // offset `origin`), then the blocks in file order, either each where the
  // previous one ends (TAP, given by its length word's place) or each at its own place (TZX).
  void Start(TSharedBytes buffer, int64_t origin);
  void AddChained(std::size_t lengthWord);
  void AddPlaced(TPlace place);
  const TSharedBytes& Buffer() const { return vBuffer; }

 private:
  static constexpr std::size_t Stride = 32;
  struct TKept;

  bool IsHeader(const TPlace& place) const;
  void Fill(TTAPBlock& block, const TPlace& place) const;

  TSharedBytes vBuffer;
  int64_t vOrigin = 0;
  std::size_t vCount = 0;
  std::vector<std::size_t> vChain;  // a chained tape: the length word of every Stride-th block
  std::vector<TPlace> vPlaces;      // a placed tape: every block
  std::unique_ptr<TKept> vKept;
};

}  // namespace tessel
