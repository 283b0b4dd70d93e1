// Archives built byte by byte, in the shapes no tool writes on demand: old
// names in code page 437, Info-ZIP's Unicode name field, and every kind of
// damage to the end record, the directory and a member. Each must give its
// reason word for word, the same from memory and from the file, and names
// where libzip reads the archive too must come out as libzip's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/zip_source.h"
#include "zip_listing_fixture.h"

namespace tessel {
namespace {

using FBytes = std::vector<uint8_t>;

void Put(FBytes& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void PutAt(FBytes& out, std::size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

uint32_t Crc(std::string_view bytes) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

FBytes RawDeflate(const FBytes& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  FBytes out(deflateBound(&z, uLong(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Info-ZIP's Unicode path field (0x7075): version 1, the CRC-32 of the name
// it stands for, the name in UTF-8.
FBytes UnicodePath(std::string_view storedName, std::string_view name) {
  FBytes field;
  Put(field, 0x7075, 2), Put(field, 5 + name.size(), 2), Put(field, 1, 1), Put(field, Crc(storedName), 4);
  field.insert(field.end(), name.begin(), name.end());
  return field;
}

struct TMember {
  std::string Name;  // as stored
  FBytes Data;
  bool Deflate = false;
  FBytes CentralExtra = {};
};

// The archive and where its parts begin, for the damage to find them.
struct TLayout {
  FBytes Bytes;
  std::size_t Local = 0, Central = 0, End = 0;  // the first member's local header
  std::size_t DataSize = 0;                     // the first member's data as stored
};

TLayout Build(const std::vector<TMember>& members) {
  TLayout zip;
  FBytes central;
  for (const TMember& m : members) {
    const FBytes data = m.Deflate ? RawDeflate(m.Data) : m.Data;
    const uint32_t crc = uint32_t(crc32(0, m.Data.data(), uInt(m.Data.size())));
    if (&m == &members[0]) zip.DataSize = data.size();
    const std::size_t local = zip.Bytes.size();
    Put(zip.Bytes, 0x04034b50, 4), Put(zip.Bytes, 20, 2), Put(zip.Bytes, 0, 2), Put(zip.Bytes, m.Deflate ? 8 : 0, 2);
    Put(zip.Bytes, 0, 4), Put(zip.Bytes, crc, 4), Put(zip.Bytes, data.size(), 4), Put(zip.Bytes, m.Data.size(), 4);
    Put(zip.Bytes, m.Name.size(), 2), Put(zip.Bytes, 0, 2);
    zip.Bytes.insert(zip.Bytes.end(), m.Name.begin(), m.Name.end());
    zip.Bytes.insert(zip.Bytes.end(), data.begin(), data.end());
    Put(central, 0x02014b50, 4), Put(central, 20, 2), Put(central, 20, 2), Put(central, 0, 2);
    Put(central, m.Deflate ? 8 : 0, 2), Put(central, 0, 4), Put(central, crc, 4), Put(central, data.size(), 4);
    Put(central, m.Data.size(), 4), Put(central, m.Name.size(), 2), Put(central, m.CentralExtra.size(), 2);
    Put(central, 0, 2), Put(central, 0, 2), Put(central, 0, 2), Put(central, 0, 4), Put(central, local, 4);
    central.insert(central.end(), m.Name.begin(), m.Name.end());
    central.insert(central.end(), m.CentralExtra.begin(), m.CentralExtra.end());
  }
  zip.Central = zip.Bytes.size();
  zip.Bytes.insert(zip.Bytes.end(), central.begin(), central.end());
  zip.End = zip.Bytes.size();
  Put(zip.Bytes, 0x06054b50, 4), Put(zip.Bytes, 0, 2), Put(zip.Bytes, 0, 2), Put(zip.Bytes, members.size(), 2);
  Put(zip.Bytes, members.size(), 2), Put(zip.Bytes, central.size(), 4), Put(zip.Bytes, zip.Central, 4);
  Put(zip.Bytes, 0, 2);
  return zip;
}

// Offsets of the first directory entry's fields.
constexpr std::size_t CentralPacked = 20, CentralSize = 24;

FBytes Pattern(std::size_t size) {
  FBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + i / 13);
  return bytes;
}

const FBytes Hello = {'h', 'e', 'l', 'l', 'o'};
const std::string Wrong = "it cannot be read: ";

struct THandCase {
  const char* What;
  std::vector<TMember> Members;
  std::function<void(TLayout&)> Damage;
  std::string Expected;  // Tessel's whole outcome, or with Listed a part of it
  bool Listed = false;   // the archive lists and libzip must list it alike
};

std::vector<THandCase> HandCases() {
  const auto none = [](TLayout&) {};
  return {
      {"name in code page 437",
       {{"\x81"
         "ber.scr",
         Hello}},
       none,
       "über.scr (5): 5 bytes",
       true},
      {"Unicode name field",
       {{"old.scr", Hello, false, UnicodePath("old.scr", "neu-ü.scr")}},
       none,
       "neu-ü.scr (5): 5 bytes",
       true},
      {"Unicode name field of another name",
       {{"\x81"
         "ber.scr",
         Hello, false, UnicodePath("other", "wrong.scr")}},
       none,
       "über.scr (5): 5 bytes",
       true},
      {"Unicode name field not in UTF-8",
       {{"\x81"
         "ber.scr",
         Hello, false,
         UnicodePath("\x81"
                     "ber.scr",
                     "\xff"
                     "bad.scr")}},
       none,
       "über.scr (5): 5 bytes",
       true},
      // libzip turns the zero byte into a space; Tessel hands names on as C
      // strings, so the name ends there, as a C program reading it would see it.
      {"name ending at a zero byte",
       {{std::string("a.scr\0junk", 10), Hello}},
       none,
       "a.scr (5): 5 bytes, crc 3610a686\n"},
      {"multi-disk",
       {{"a.scr", Hello}},
       [](TLayout& z) { PutAt(z.Bytes, z.End + 4, 1, 2); },
       "the archive cannot be read: multi-disk zip archives not supported"},
      {"more entries claimed than held",
       {{"a.scr", Hello}},
       [](TLayout& z) { PutAt(z.Bytes, z.End + 8, 2, 2), PutAt(z.Bytes, z.End + 10, 2, 2); },
       "the archive cannot be read: zip archive inconsistent"},
      {"directory past the end",
       {{"a.scr", Hello}},
       [](TLayout& z) { PutAt(z.Bytes, z.End + 16, 1u << 30, 4); },
       ZipPastTheEnd},
      {"ZIP64 locator past the end",
       {{"a.scr", Hello}},
       [](TLayout& z) {
         FBytes locator;
         Put(locator, 0x07064b50, 4), Put(locator, 0, 4), Put(locator, uint64_t(1) << 40, 8), Put(locator, 1, 4);
         z.Bytes.insert(z.Bytes.begin() + std::ptrdiff_t(z.End), locator.begin(), locator.end());
       },
       ZipPastTheEnd},
      {"ZIP64 extra field too short",
       {{"a.scr", Hello, false, {0x01, 0x00, 0x00, 0x00}}},
       [](TLayout& z) { PutAt(z.Bytes, z.Central + CentralSize, 0xFFFFFFFF, 4); },
       "the archive cannot be read: zip archive inconsistent"},
      {"end record cut",
       {{"a.scr", Hello}},
       [](TLayout& z) { z.Bytes.resize(z.Bytes.size() - 1); },
       "the archive cannot be read: not a zip archive"},
      {"stored, directory size smaller than the data",
       {{"a.scr", Pattern(200)}},
       [](TLayout& z) {
         PutAt(z.Bytes, z.Central + CentralPacked, 100, 4), PutAt(z.Bytes, z.Central + CentralSize, 100, 4);
       },
       "a.scr (100): it cannot be read: CRC error\n"},
      {"stored, directory size larger than the data",
       {{"a.scr", Pattern(200)}},
       [](TLayout& z) {
         PutAt(z.Bytes, z.Central + CentralPacked, 210, 4), PutAt(z.Bytes, z.Central + CentralSize, 210, 4);
       },
       "a.scr (210): it cannot be read: CRC error\n"},
      {"stored, directory size past the end",
       {{"a.scr", Pattern(200)}},
       [](TLayout& z) {
         PutAt(z.Bytes, z.Central + CentralPacked, 5000, 4), PutAt(z.Bytes, z.Central + CentralSize, 5000, 4);
       },
       "a.scr (5000): it cannot be read: " + std::string(ZipPastTheEnd) + "\n"},
      {"stored, packed and unpacked sizes differ",
       {{"a.scr", Pattern(200)}},
       [](TLayout& z) { PutAt(z.Bytes, z.Central + CentralSize, 100, 4); },
       "a.scr (100): it cannot be read: zip archive inconsistent\n"},
      {"deflated, data cut",
       {{"a.scr", Pattern(4000), true}},
       [](TLayout& z) { PutAt(z.Bytes, z.Central + CentralPacked, z.DataSize / 2, 4); },
       "a.scr (4000): it cannot be read: its compressed data is damaged\n"},
      {"deflated, data garbled",
       {{"a.scr", Pattern(4000), true}},
       [](TLayout& z) { std::fill_n(z.Bytes.begin() + 36, 16, 0xFF); },
       "a.scr (4000): it cannot be read: its compressed data is damaged\n"},
      {"local header without its signature",
       {{"a.scr", Hello}},
       [](TLayout& z) { z.Bytes[z.Local] = 'X'; },
       "a.scr (5): it cannot be read: zip archive inconsistent\n"},
  };
}

TEST(ZipHandMade, ReasonsAndNamesAreTheSameFromMemoryAndFileAndNamesAsLibzipReadsThem) {
  const test::TTempDir folder;
  const std::filesystem::path path = folder / "hand.zip";
  for (const THandCase& c : HandCases()) {
    SCOPED_TRACE(c.What);
    TLayout zip = Build(c.Members);
    c.Damage(zip);
    test::WriteFile(path, zip.Bytes);
    const std::string outcome = test::TesselListing(std::span<const uint8_t>(zip.Bytes));
    EXPECT_EQ(test::TesselFileListing(path), outcome);
    if (!c.Listed) {
      EXPECT_EQ(outcome, c.Expected);
      continue;
    }
    EXPECT_THAT(outcome, testing::StartsWith(c.Expected));
    EXPECT_EQ(outcome, test::LibzipListing(path));
  }
}

}  // namespace
}  // namespace tessel
