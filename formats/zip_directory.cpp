#include "formats/zip_directory.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "foundation/text_funcs.h"
#include "tape/tape_errors.h"

namespace tessel {

namespace {

constexpr std::size_t EndBytes = 22, CentralBytes = 46, Locator64Bytes = 20, End64Bytes = 56;
// The end record sits before a comment of at most 65,535 bytes.
constexpr std::size_t EndSearchBytes = EndBytes + 0xFFFF;

EInOutError Unreadable(const char* reason) { return EInOutError(std::string("the archive cannot be read: ") + reason); }
EInOutError Inconsistent() { return Unreadable("zip archive inconsistent"); }

bool Signature(const uint8_t* p, uint8_t a, uint8_t b) { return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b; }

// The characters 0x80-0xFF of code page 437, the ZIP format's own for names
// not flagged as UTF-8 (what DOS and Windows tools wrote).
constexpr char16_t Cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// A stored name as UTF-8. Names end at a zero byte, as C strings do.
std::string EntryName(std::string_view raw, uint16_t flags) {
  raw = raw.substr(0, raw.find('\0'));
  if ((flags & ZipFlagUtf8) || IsValidUtf8(raw)) return std::string(raw);
  std::string name;
  for (const char c : raw) AppendUtf8(name, uint8_t(c) < 0x80 ? char32_t(uint8_t(c)) : Cp437High[uint8_t(c) - 0x80]);
  return name;
}

struct TExtraFields {
  std::optional<std::string> UnicodeName;
};

// The ZIP64 sizes and offset (each present only where the 32-bit field is
// all ones, in this order), and Info-ZIP's UTF-8 name when it still belongs
// to the stored one (its CRC-32 is the stored name's) and is UTF-8.
TExtraFields ReadExtra(const uint8_t* p, std::size_t size, std::string_view rawName, TZipDirectoryEntry& entry,
                       bool fullSize, bool fullPacked, bool fullOffset) {
  TExtraFields extra;
  while (size >= 4) {
    const uint16_t id = ZipWord(p), length = ZipWord(p + 2);
    if (length > size - 4) break;  // a torn last field is ignored, as unzip does
    const uint8_t* field = p + 4;
    if (id == 0x0001) {
      std::size_t at = 0;
      for (auto [wanted, value] : {std::pair{fullSize, &entry.Size}, std::pair{fullPacked, &entry.PackedSize},
                                   std::pair{fullOffset, &entry.LocalHeader}}) {
        if (!wanted) continue;
        if (at + 8 > length) throw Inconsistent();
        *value = ZipQuad(field + at);
        at += 8;
      }
    } else if (id == 0x7075 && length >= 5 && field[0] == 1 &&
               ZipLong(field + 1) ==
                   uint32_t(crc32(0, reinterpret_cast<const Bytef*>(rawName.data()), uInt(rawName.size())))) {
      // A field that is no UTF-8 says nothing: the stored name is decoded as
      // if the field were absent, never passed on as UTF-8 itself.
      std::string name(reinterpret_cast<const char*>(field + 5), length - 5);
      if (IsValidUtf8(name)) extra.UnicodeName = std::move(name);
    }
    p += 4 + length;
    size -= 4 + length;
  }
  return extra;
}

// One directory entry at `p`, `left` bytes before the directory's end; moves p past it.
TZipDirectoryEntry ReadEntry(const uint8_t*& p, std::size_t& left) {
  if (left < CentralBytes || !Signature(p, 1, 2)) throw Inconsistent();
  const std::size_t nameSize = ZipWord(p + 28), extraSize = ZipWord(p + 30), commentSize = ZipWord(p + 32);
  const std::size_t whole = CentralBytes + nameSize + extraSize + commentSize;
  if (whole > left) throw Inconsistent();
  TZipDirectoryEntry entry;
  entry.Flags = ZipWord(p + 8);
  entry.Method = ZipWord(p + 10);
  entry.Crc = ZipLong(p + 16);
  entry.PackedSize = ZipLong(p + 20);
  entry.Size = ZipLong(p + 24);
  entry.LocalHeader = ZipLong(p + 42);
  const std::string_view rawName(reinterpret_cast<const char*>(p + CentralBytes), nameSize);
  const TExtraFields extra = ReadExtra(p + CentralBytes + nameSize, extraSize, rawName, entry, entry.Size == 0xFFFFFFFF,
                                       entry.PackedSize == 0xFFFFFFFF, entry.LocalHeader == 0xFFFFFFFF);
  entry.Name =
      EntryName(extra.UnicodeName ? *extra.UnicodeName : rawName, extra.UnicodeName ? ZipFlagUtf8 : entry.Flags);
  p += whole;
  left -= whole;
  return entry;
}

struct TDirectoryPlace {
  uint64_t Entries = 0, Offset = 0, Size = 0;
  uint64_t End = 0;  // where the directory must end by: the (ZIP64) end record
};

// The directory's place from the end record at `end` (`record` its bytes),
// or from the ZIP64 end record its locator points to.
TDirectoryPlace PlaceFrom(const TZipSource& source, uint64_t end, const uint8_t* record) {
  TDirectoryPlace place{ZipWord(record + 10), ZipLong(record + 16), ZipLong(record + 12), end};
  uint16_t disk = ZipWord(record + 4), directoryDisk = ZipWord(record + 6);
  uint64_t onThisDisk = ZipWord(record + 8);
  uint8_t locator[Locator64Bytes];
  if (end >= Locator64Bytes) {
    source.ReadAt(end - Locator64Bytes, locator);
    if (Signature(locator, 6, 7)) {
      uint8_t end64[End64Bytes];
      const uint64_t at = ZipQuad(locator + 8);
      source.ReadAt(at, end64);
      if (!Signature(end64, 6, 6) || at + End64Bytes > end - Locator64Bytes) throw Inconsistent();
      disk = uint16_t(std::min<uint32_t>(ZipLong(end64 + 16), 0xFFFF));
      directoryDisk = uint16_t(std::min<uint32_t>(ZipLong(end64 + 20), 0xFFFF));
      onThisDisk = ZipQuad(end64 + 24);
      place = {ZipQuad(end64 + 32), ZipQuad(end64 + 48), ZipQuad(end64 + 40), at};
    }
  }
  if (disk != 0 || directoryDisk != 0 || onThisDisk != place.Entries)
    throw Unreadable("multi-disk zip archives not supported");
  if (!source.Holds(place.Offset, place.Size)) throw EInOutError(ZipPastTheEnd);
  if (place.Offset + place.Size > place.End || place.Entries > place.Size / CentralBytes) throw Inconsistent();
  return place;
}

std::vector<TZipDirectoryEntry> ReadEntries(const TZipSource& source, const TDirectoryPlace& place) {
  // Read unzeroed: every byte is overwritten by the read at once.
  std::unique_ptr<uint8_t[]> copy;
  std::span<const uint8_t> bytes = source.Memory();
  if (bytes.empty()) {
    copy.reset(new uint8_t[std::size_t(place.Size)]);
    source.ReadAt(place.Offset, std::span(copy.get(), std::size_t(place.Size)));
    bytes = std::span(copy.get(), std::size_t(place.Size));
  } else {
    bytes = bytes.subspan(std::size_t(place.Offset), std::size_t(place.Size));
  }
  std::vector<TZipDirectoryEntry> entries;
  entries.reserve(std::size_t(place.Entries));
  const uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  for (uint64_t i = 0; i < place.Entries; ++i) entries.push_back(ReadEntry(p, left));
  return entries;
}

}  // namespace

std::vector<TZipDirectoryEntry> ReadZipDirectory(const TZipSource& source) {
  const uint64_t size = source.Size();
  if (size < EndBytes) throw Unreadable("not a zip archive");
  const std::size_t tailSize = std::size_t(std::min<uint64_t>(size, EndSearchBytes));
  std::vector<uint8_t> tail(tailSize);
  source.ReadAt(size - tailSize, tail);
  // A comment may hold the signature too, even a whole end record (say one
  // of an empty archive, whose directory of no bytes is "whole" anywhere).
  // The last end record whose directory lies right before it wins, as every
  // tool writes one; failing that, the last that leads to a whole directory.
  // The failure named is the one nearest the end.
  std::optional<std::vector<TZipDirectoryEntry>> loose;
  std::optional<EInOutError> first;
  for (std::size_t at = tailSize - EndBytes + 1; at-- > 0;) {
    if (!Signature(tail.data() + at, 5, 6)) continue;
    try {
      const TDirectoryPlace place = PlaceFrom(source, size - tailSize + at, tail.data() + at);
      const bool adjoining = place.Offset + place.Size == place.End;
      if (adjoining || !loose) {
        std::vector<TZipDirectoryEntry> entries = ReadEntries(source, place);
        if (adjoining) return entries;
        loose = std::move(entries);
      }
    } catch (const EInOutError& failure) {
      if (!first) first = failure;
    }
  }
  if (loose) return std::move(*loose);
  throw first ? *first : Unreadable("not a zip archive");
}

}  // namespace tessel
