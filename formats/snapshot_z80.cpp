#include "formats/snapshot_z80.h"

#include <algorithm>
#include <string>

#include "formats/z80_compression.h"
#include "tape/byte_order.h"
#include "tape/tap_reader.h"

namespace tessel {

namespace {

constexpr std::size_t HeaderSize = 30;
constexpr std::size_t PageHeaderSize = 3;  // packed length, page number
constexpr uint16_t Uncompressed = 0xFFFF;

[[noreturn]] void Fail(const std::string& what) { throw EInOutError(what); }

struct TMachine {
  uint8_t Mode;
  bool Is128K;
  const char* Name;
};

// Byte 34 of the extra header; version 2 numbered the 128K machines one lower.
constexpr TMachine Version2Machines[] = {
    {0, false, "48K"}, {1, false, "48K + Interface 1"}, {3, true, "128K"}, {4, true, "128K + Interface 1"}};
constexpr TMachine Version3Machines[] = {{0, false, "48K"},
                                         {1, false, "48K + Interface 1"},
                                         {3, false, "48K + M.G.T."},
                                         {4, true, "128K"},
                                         {5, true, "128K + Interface 1"},
                                         {6, true, "128K + M.G.T."},
                                         {7, true, "+3"},
                                         {8, true, "+3"},
                                         {9, true, "Pentagon 128"},
                                         {12, true, "+2"},
                                         {13, true, "+2A"}};

const TMachine& FindMachine(int version, uint8_t mode) {
  const std::span<const TMachine> machines =
      version == 2 ? std::span<const TMachine>(Version2Machines) : std::span<const TMachine>(Version3Machines);
  for (const TMachine& m : machines)
    if (m.Mode == mode) return m;
  Fail("the snapshot is of hardware mode " + std::to_string(mode) +
       " (offset 34), which is no 48K or 128K Spectrum this program reads");
}

// Which bank a page number holds, -1 for ROM and interface pages.
int BankOfPage(bool is128K, uint8_t page) {
  if (is128K) return page >= 3 && page <= 10 ? page - 3 : -1;
  switch (page) {
    case 8:
      return 5;
    case 4:
      return 2;
    case 5:
      return 0;
    default:
      return -1;
  }
}

void ReadVersion1(TSnapshot& snap, std::span<const uint8_t> file) {
  snap.Version = 1;
  snap.Machine = "48K";
  snap.Registers.assign(file.begin(), file.begin() + HeaderSize);
  // Byte 12 was 255 in old files, which counts as 1: not compressed.
  const bool compressed = file[12] != 0xFF && (file[12] & 0x20);
  std::vector<uint8_t> memory;
  uint32_t stored = 3 * BankSize;
  if (compressed) {
    TZ80Unpacked unpacked = UnpackZ80(file.subspan(HeaderSize), 3 * BankSize, true, HeaderSize);
    memory = std::move(unpacked.Bytes);
    stored = uint32_t(unpacked.Used);
    // Emulators load a version 1 file whose packed memory simply stops at 48K.
    if (!unpacked.EndMarker)
      snap.Notes.push_back("the compressed memory ends at offset " + std::to_string(HeaderSize + unpacked.Used) +
                           " without its end marker 00 ED ED 00; read as emulators read it");
  } else {
    if (file.size() < HeaderSize + 3 * BankSize)
      Fail("the memory at offset 30 ends after " + std::to_string(file.size() - HeaderSize) + " of 49152 bytes");
    memory.assign(file.begin() + HeaderSize, file.begin() + HeaderSize + 3 * BankSize);
  }
  const uint8_t banks[] = {5, 2, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    snap.Banks[banks[i]].assign(memory.begin() + i * BankSize, memory.begin() + (i + 1) * BankSize);
    const uint32_t offset = compressed ? uint32_t(HeaderSize) : uint32_t(HeaderSize + i * BankSize);
    snap.Places.push_back({banks[i], offset, compressed ? stored : uint32_t(BankSize), compressed});
  }
}

void ReadPage(TSnapshot& snap, std::span<const uint8_t> file, std::size_t& p) {
  if (file.size() - p < PageHeaderSize) Fail("the page header at offset " + std::to_string(p) + " is cut off");
  const uint16_t length = ReadLE16(&file[p]);
  const uint8_t page = file[p + 2];
  const std::size_t data = p + PageHeaderSize;
  const bool compressed = length != Uncompressed;
  const std::size_t stored = compressed ? length : BankSize;
  if (file.size() - data < stored)
    Fail("page " + std::to_string(page) + " at offset " + std::to_string(p) + " runs past the end of the file");
  const int bank = BankOfPage(snap.Is128K, page);
  if (bank >= 0) {
    if (!snap.Banks[bank].empty())
      Fail("page " + std::to_string(page) + " at offset " + std::to_string(p) + " is stored twice");
    const auto bytes = file.subspan(data, stored);
    snap.Banks[bank] =
        compressed ? UnpackZ80(bytes, BankSize, false, data).Bytes : std::vector<uint8_t>(bytes.begin(), bytes.end());
    snap.Places.push_back({uint8_t(bank), uint32_t(data), uint32_t(stored), compressed});
  }
  p = data + stored;
}

void ReadVersion2Or3(TSnapshot& snap, std::span<const uint8_t> file) {
  if (file.size() < HeaderSize + 2) Fail("the extra header at offset 30 is cut off");
  const std::size_t extra = ReadLE16(&file[30]);
  if (extra != 23 && extra != 54 && extra != 55)
    Fail("the extra header at offset 30 is " + std::to_string(extra) + " bytes long, which no known version has");
  const std::size_t headerEnd = HeaderSize + 2 + extra;
  if (file.size() < headerEnd) Fail("the extra header at offset 30 is cut off");
  snap.Version = extra == 23 ? 2 : 3;
  snap.HardwareMode = file[34];
  const TMachine& machine = FindMachine(snap.Version, snap.HardwareMode);
  snap.Is128K = machine.Is128K;
  snap.Machine = machine.Name;
  if (snap.Is128K) snap.Port7FFD = file[35];
  snap.Registers.assign(file.begin(), file.begin() + std::ptrdiff_t(headerEnd));
  std::size_t p = headerEnd;
  while (p < file.size()) ReadPage(snap, file, p);
  const uint8_t shown = snap.DisplayedBank();
  if (snap.Banks[shown].empty())
    Fail("the snapshot holds no page for bank " + std::to_string(shown) + ", the screen the machine shows");
}

std::vector<uint8_t> Rebuilt(std::span<const uint8_t> file, std::size_t from, std::size_t to,
                             std::span<const uint8_t> middle) {
  std::vector<uint8_t> result(file.begin(), file.begin() + std::ptrdiff_t(from));
  result.insert(result.end(), middle.begin(), middle.end());
  result.insert(result.end(), file.begin() + std::ptrdiff_t(to), file.end());
  return result;
}

std::vector<uint8_t> Repacked(const TSnapshot& snap, std::span<const uint8_t> file, const TBankPlace& place,
                              const std::vector<uint8_t>& bank) {
  if (snap.Version == 1) {
    std::vector<uint8_t> memory = bank;
    for (uint8_t other : {2, 0}) memory.insert(memory.end(), snap.Banks[other].begin(), snap.Banks[other].end());
    std::vector<uint8_t> packed = PackZ80(memory);
    packed.insert(packed.end(), std::begin(Z80EndMarker), std::end(Z80EndMarker));
    return Rebuilt(file, HeaderSize, HeaderSize + place.Length, packed);
  }
  const std::vector<uint8_t> packed = PackZ80(bank);
  std::vector<uint8_t> page = {uint8_t(packed.size()), uint8_t(packed.size() >> 8), file[place.Offset - 1]};
  page.insert(page.end(), packed.begin(), packed.end());
  return Rebuilt(file, place.Offset - PageHeaderSize, place.Offset + place.Length, page);
}

}  // namespace

TSnapshot ReadZ80(std::span<const uint8_t> file) {
  if (file.size() < HeaderSize) Fail("the .z80 header is cut off at offset " + std::to_string(file.size()));
  TSnapshot snap;
  snap.Format = "Z80";
  // Version 1 keeps PC at offset 6; later versions put 0 there and PC in the extra header.
  if (ReadLE16(&file[6]) != 0)
    ReadVersion1(snap, file);
  else
    ReadVersion2Or3(snap, file);
  return snap;
}

std::vector<uint8_t> WithZ80Screen(std::span<const uint8_t> file, uint32_t screenOffset,
                                   std::span<const uint8_t> screen) {
  const TSnapshot snap = ReadZ80(file);
  const int bank = snap.BankAtScreenOffset(screenOffset);
  if (bank < 0 || screen.size() > BankSize)
    throw EInOutError("the snapshot no longer holds a screen bank at offset " + std::to_string(screenOffset) +
                      "; it has changed since it was loaded");
  const auto place =
      std::find_if(snap.Places.begin(), snap.Places.end(), [&](const TBankPlace& p) { return p.Bank == bank; });
  if (!place->Compressed) {
    std::vector<uint8_t> result(file.begin(), file.end());
    std::copy(screen.begin(), screen.end(), result.begin() + place->Offset);
    return result;
  }
  std::vector<uint8_t> memory = snap.Banks[std::size_t(bank)];
  std::copy(screen.begin(), screen.end(), memory.begin());
  return Repacked(snap, file, *place, memory);
}

}  // namespace tessel
