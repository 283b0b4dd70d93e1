#include "formats/snapshot_sna.h"

#include <algorithm>
#include <string>

#include "tape/tap_reader.h"

namespace tessel {

namespace {

// The registers, then 0x4000-0xFFFF. A 128K file goes on with PC, the port
// 0x7FFD byte and the TR-DOS byte, then the banks not already stored.
constexpr std::size_t HeaderSize = 27;
constexpr std::size_t Size48K = HeaderSize + 3 * BankSize;  // 49179
constexpr std::size_t ExtraSize = 4;
constexpr uint8_t FollowingBanks[] = {0, 1, 3, 4, 6, 7};

void Store(TSnapshot& snap, std::span<const uint8_t> file, uint8_t bank, std::size_t offset) {
  snap.Places.push_back({bank, uint32_t(offset), uint32_t(BankSize), false});
  // A bank stored twice keeps its first copy; writing goes to both.
  if (snap.Banks[bank].empty()) snap.Banks[bank].assign(file.begin() + offset, file.begin() + offset + BankSize);
}

void Read128K(TSnapshot& snap, std::span<const uint8_t> file) {
  snap.Port7FFD = file[Size48K + 2];
  const uint8_t paged = snap.Port7FFD & 7;
  const std::size_t following = paged == 2 || paged == 5 ? 6 : 5;
  const std::size_t expected = Size48K + ExtraSize + following * BankSize;
  if (file.size() != expected)
    throw EInOutError("the 128K snapshot pages bank " + std::to_string(paged) + " at 0xC000 (offset " +
                      std::to_string(Size48K + 2) + "), so it must hold " + std::to_string(expected) + " bytes, not " +
                      std::to_string(file.size()));
  snap.Is128K = true;
  snap.Machine = "128K";
  Store(snap, file, 5, HeaderSize);
  Store(snap, file, 2, HeaderSize + BankSize);
  Store(snap, file, paged, HeaderSize + 2 * BankSize);
  snap.Registers.insert(snap.Registers.end(), file.begin() + Size48K, file.begin() + Size48K + ExtraSize);
  std::size_t offset = Size48K + ExtraSize;
  for (uint8_t bank : FollowingBanks) {
    if (bank == paged) continue;
    Store(snap, file, bank, offset);
    offset += BankSize;
  }
}

}  // namespace

TSnapshot ReadSna(std::span<const uint8_t> file) {
  if (file.size() != Size48K && file.size() != Size48K + ExtraSize + 5 * BankSize &&
      file.size() != Size48K + ExtraSize + 6 * BankSize)
    throw EInOutError("not a .sna snapshot: it holds " + std::to_string(file.size()) +
                      " bytes, and a snapshot holds 49179 (48K), 131103 or 147487 (128K)");
  TSnapshot snap;
  snap.Format = "SNA";
  snap.Registers.assign(file.begin(), file.begin() + HeaderSize);
  if (file.size() == Size48K) {
    snap.Machine = "48K";
    Store(snap, file, 5, HeaderSize);
    Store(snap, file, 2, HeaderSize + BankSize);
    Store(snap, file, 0, HeaderSize + 2 * BankSize);
  } else {
    Read128K(snap, file);
  }
  return snap;
}

std::vector<uint8_t> WithSnaScreen(std::span<const uint8_t> file, uint32_t screenOffset,
                                   std::span<const uint8_t> screen) {
  const TSnapshot snap = ReadSna(file);
  const int bank = snap.BankAtScreenOffset(screenOffset);
  if (bank < 0 || screen.size() > BankSize)
    throw EInOutError("the snapshot no longer holds a screen bank at offset " + std::to_string(screenOffset) +
                      "; it has changed since it was loaded");
  std::vector<uint8_t> result(file.begin(), file.end());
  for (const TBankPlace& place : snap.Places)
    if (place.Bank == bank) std::copy(screen.begin(), screen.end(), result.begin() + place.Offset);
  return result;
}

}  // namespace tessel
