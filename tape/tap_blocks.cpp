#include "tape/tap_blocks.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "tape/byte_order.h"

namespace tessel {

// The blocks made so far. A tape is read on one thread, but its const
// accessors may be called from several, as for any const object.
struct TTapBlocks::TKept {
  std::mutex Lock;
  std::unordered_map<std::size_t, std::unique_ptr<TTAPBlock>> Blocks;
};

TTapBlocks::TTapBlocks() : vKept(std::make_unique<TKept>()) {}
TTapBlocks::~TTapBlocks() = default;
TTapBlocks::TTapBlocks(TTapBlocks&&) noexcept = default;
TTapBlocks& TTapBlocks::operator=(TTapBlocks&&) noexcept = default;

void TTapBlocks::Start(TSharedBytes buffer, int64_t origin) {
  vBuffer = std::move(buffer);
  vOrigin = origin;
  vCount = 0;
  vChain.clear();
  vPlaces.clear();
  if (!vKept) vKept = std::make_unique<TKept>();
  vKept->Blocks.clear();
}

void TTapBlocks::AddChained(std::size_t lengthWord) {
  if (!vPlaces.empty()) throw std::logic_error("a tape's blocks are either chained or placed");
  if (vCount % Stride == 0) vChain.push_back(lengthWord);
  ++vCount;
}

void TTapBlocks::AddPlaced(TPlace place) {
  if (!vChain.empty()) throw std::logic_error("a tape's blocks are either chained or placed");
  vPlaces.push_back(place);
  ++vCount;
}

TTapBlocks::TPlace TTapBlocks::PlaceOf(std::size_t i) const {
  if (i >= vCount)
    throw std::out_of_range("no block " + std::to_string(i + 1) + " on a tape of " + std::to_string(vCount));
  if (!vPlaces.empty()) return vPlaces[i];
  std::size_t word = vChain[i / Stride];
  for (std::size_t k = i % Stride; k > 0; --k) word += 2 + ReadLE16(vBuffer.data() + word);
  return {word + 2, ReadLE16(vBuffer.data() + word)};
}

// The reader's rule: a block of 19 bytes with flag 0 is a header.
bool TTapBlocks::IsHeader(const TPlace& place) const { return place.Length == 19 && vBuffer[place.Flag] == 0; }

void TTapBlocks::Fill(TTAPBlock& block, const TPlace& place) const {
  block.OFS = vOrigin + int64_t(place.Flag) + 1;
  block.vBlockType = vBuffer[place.Flag];
  block.Bytes.PointInto(vBuffer, place.Flag + 1, place.Length - 2u);
  block.ParityByte = vBuffer[place.Flag + place.Length - 1];
}

const TTAPBlock& TTapBlocks::operator[](std::size_t i) const {
  const TPlace place = PlaceOf(i);
  const std::lock_guard<std::mutex> hold(vKept->Lock);
  std::unique_ptr<TTAPBlock>& kept = vKept->Blocks[i];
  if (!kept) {
    if (IsHeader(place))
      kept = std::make_unique<THeaderBlock>();
    else
      kept = std::make_unique<TDataBlock>();
    Fill(*kept, place);
  }
  return *kept;
}

TTapBlocks::TWalk::TWalk(const TTapBlocks& blocks, std::size_t index) : vBlocks(&blocks), vIndex(index) {
  if (vIndex < vBlocks->vCount) {
    vPlace = vBlocks->PlaceOf(vIndex);
    Show();
  }
}

void TTapBlocks::TWalk::Show() {
  vIsHeader = vBlocks->IsHeader(vPlace);
  vBlocks->Fill(vIsHeader ? static_cast<TTAPBlock&>(vHeader) : vData, vPlace);
}

TTapBlocks::TWalk& TTapBlocks::TWalk::operator++() {
  if (++vIndex >= vBlocks->vCount) return *this;
  if (vBlocks->vPlaces.empty()) {
    // A chained block's length word follows the previous block's checksum.
    const std::size_t word = vPlace.Flag + vPlace.Length;
    vPlace = {word + 2, ReadLE16(vBlocks->vBuffer.data() + word)};
  } else {
    vPlace = vBlocks->vPlaces[vIndex];
  }
  Show();
  return *this;
}

TTapBlocks::TWalk TTapBlocks::TWalk::operator++(int) {
  TWalk before = *this;
  ++*this;
  return before;
}

}  // namespace tessel
