#include "formats/snapshot.h"

namespace tessel {

uint32_t TSnapshot::ScreenOffset(uint8_t bank) const {
  for (const TBankPlace& place : Places)
    if (place.Bank == bank) return place.Offset;
  return 0;
}

int TSnapshot::BankAtScreenOffset(uint32_t offset) const {
  for (uint8_t bank : ScreenBanks())
    if (ScreenOffset(bank) == offset) return bank;
  return -1;
}

std::vector<uint8_t> TSnapshot::ScreenBanks() const {
  std::vector<uint8_t> banks = {DisplayedBank()};
  // Only a 128K machine can show bank 7; on a 48K one it is no screen.
  const uint8_t other = DisplayedBank() == 5 ? 7 : 5;
  if (Is128K && !Banks[other].empty()) banks.push_back(other);
  return banks;
}

}  // namespace tessel
