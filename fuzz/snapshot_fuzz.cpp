// The .sna and .z80 readers on any input: a screen saved into a snapshot they
// accept reads back as the new screen, with every other byte of memory, the
// registers and the port as they were.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/screen_save.h"
#include "formats/snapshot_sna.h"
#include "formats/snapshot_z80.h"
#include "tape/tap_reader.h"

namespace {

using namespace tessel;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

TSnapshot Read(TFileKind kind, std::span<const uint8_t> bytes) {
  return kind == TFileKind::Sna ? ReadSna(bytes) : ReadZ80(bytes);
}

void CheckSaveBack(TFileKind kind, const TSnapshot& before, std::span<const uint8_t> bytes, uint8_t bank) {
  std::vector<uint8_t> screen(before.Banks[bank].begin(), before.Banks[bank].begin() + 6912);
  for (uint8_t& b : screen) b = uint8_t(~b);
  const std::vector<uint8_t> saved = WithScreen(kind, bytes, before.ScreenOffset(bank), screen);
  const TSnapshot after = Read(kind, saved);
  Check(after.Registers == before.Registers && after.Port7FFD == before.Port7FFD && after.Is128K == before.Is128K);
  for (std::size_t b = 0; b < before.Banks.size(); ++b) {
    std::vector<uint8_t> expected = before.Banks[b];
    if (b == bank) std::copy(screen.begin(), screen.end(), expected.begin());
    Check(after.Banks[b] == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  for (TFileKind kind : {TFileKind::Sna, TFileKind::Z80}) {
    std::optional<TSnapshot> snap;
    try {
      snap = Read(kind, bytes);
    } catch (const EInOutError&) {
      continue;
    }
    for (uint8_t bank : snap->ScreenBanks()) {
      Check(snap->Banks[bank].size() == BankSize);
      Check(snap->BankAtScreenOffset(snap->ScreenOffset(bank)) == bank);
      CheckSaveBack(kind, *snap, bytes, bank);
    }
  }
  return 0;
}
