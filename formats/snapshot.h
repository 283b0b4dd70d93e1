#pragma once
// A .sna or .z80 snapshot: the machine's memory banks, the registers as stored,
// and where in the file each screen bank lives.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessel {

inline constexpr std::size_t BankSize = 16384;

// Where a bank's bytes are in the file. A compressed .z80 page has no offset for
// its screen bytes; its Offset is where its packed data starts.
struct TBankPlace {
  uint8_t Bank = 0;
  uint32_t Offset = 0;
  uint32_t Length = 0;  // stored bytes: 16384, or the packed length
  bool Compressed = false;
};

struct TSnapshot {
  std::string Format;  // "SNA" or "Z80"
  int Version = 0;     // .z80: 1, 2 or 3; .sna: 0
  bool Is128K = false;
  std::string Machine;       // "48K", "128K", "+3", ...
  uint8_t HardwareMode = 0;  // .z80 versions 2 and 3: byte 34
  uint8_t Port7FFD = 0;      // the last write to port 0x7FFD on a 128K machine
  // The RAM as 128K banks: a 48K machine holds 0x4000 in bank 5, 0x8000 in
  // bank 2 and 0xC000 in bank 0. A bank the file does not hold stays empty.
  std::array<std::vector<uint8_t>, 8> Banks;
  std::vector<TBankPlace> Places;  // every stored copy; a 128K .sna stores its paged bank 2 or 5 twice
  std::vector<uint8_t> Registers;  // the header bytes before the memory, as stored
  std::vector<std::string> Notes;  // what was read leniently, for info to say

  // Bank 5, or bank 7 when bit 3 of port 0x7FFD selects the shadow screen.
  uint8_t DisplayedBank() const { return Is128K && (Port7FFD & 0x08) ? 7 : 5; }
  // The file offset a screen of `bank` is known by: its first stored copy.
  uint32_t ScreenOffset(uint8_t bank) const;
  // Which bank a screen offset stands for; -1 when none does.
  int BankAtScreenOffset(uint32_t offset) const;
  // The screen banks in the order the picker offers them: the displayed one first.
  std::vector<uint8_t> ScreenBanks() const;
};

}  // namespace tessel
