#include "foundation/elf_section.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

constexpr uint16_t SectionIndexEscape = 0xFFFF;  // SHN_XINDEX: the true index is in section 0
constexpr uint32_t NoBitsSection = 8;            // SHT_NOBITS: takes no room in the file

[[noreturn]] void Damaged(const std::string& what) { throw std::runtime_error(what); }

uint64_t Little(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Reads exactly Count bytes at Offset, which must lie inside the file.
std::vector<uint8_t> ReadAt(int fd, uint64_t fileSize, uint64_t offset, uint64_t count, const char* what) {
  if (offset > fileSize || count > fileSize - offset) Damaged("the file ends before " + std::string(what));
  std::vector<uint8_t> bytes(count);
  for (uint64_t done = 0; done < count;) {
    const ssize_t n = ::pread(fd, bytes.data() + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Damaged(std::string("cannot read ") + what + (n < 0 ? std::string(": ") + std::strerror(errno) : ""));
    done += uint64_t(n);
  }
  return bytes;
}

// The fields of an ELF layout that locating a section needs; 32- and 64-bit
// files keep the same fields at different offsets and widths.
struct TLayout {
  int Word;  // 4 or 8: width of addresses and offsets
  uint64_t ShOff, ShEntSize, ShNum, ShStrNdx;
  size_t HeaderName = 0, HeaderType = 4, HeaderOffset, HeaderSize, HeaderLink;
};

TLayout ReadLayout(int fd, uint64_t fileSize) {
  const std::vector<uint8_t> magic = ReadAt(fd, fileSize, 0, std::min<uint64_t>(fileSize, 4), "the file header");
  if (magic.size() < 4 || std::memcmp(magic.data(),
                                      "\x7F"
                                      "ELF",
                                      4) != 0)
    Damaged("not a program file (no ELF header)");
  const std::vector<uint8_t> ident = ReadAt(fd, fileSize, 0, 16, "the file header");
  if (ident[5] != 1) Damaged("not a little-endian program file");
  if (ident[4] != 1 && ident[4] != 2) Damaged("unknown ELF class");
  const bool wide = ident[4] == 2;
  const std::vector<uint8_t> h = ReadAt(fd, fileSize, 0, wide ? 64 : 52, "the file header");
  TLayout l{};
  l.Word = wide ? 8 : 4;
  l.ShOff = Little(&h[wide ? 0x28 : 0x20], l.Word);
  l.ShEntSize = Little(&h[wide ? 0x3A : 0x2E], 2);
  l.ShNum = Little(&h[wide ? 0x3C : 0x30], 2);
  l.ShStrNdx = Little(&h[wide ? 0x3E : 0x32], 2);
  l.HeaderOffset = wide ? 24 : 16;
  l.HeaderSize = wide ? 32 : 20;
  l.HeaderLink = wide ? 40 : 24;
  if (l.ShOff == 0) Damaged("no section table");
  if (l.ShEntSize < (wide ? 64u : 40u)) Damaged("wrong section table entry size");
  return l;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadElfSection(int fd, const std::string& name) {
  struct stat info {};
  if (fstat(fd, &info) != 0) Damaged(std::string("cannot examine the file: ") + std::strerror(errno));
  const uint64_t fileSize = uint64_t(info.st_size);
  TLayout l = ReadLayout(fd, fileSize);

  // Huge section counts and string table indexes live in section 0.
  const std::vector<uint8_t> first = ReadAt(fd, fileSize, l.ShOff, l.ShEntSize, "the section table");
  if (l.ShNum == 0) l.ShNum = Little(&first[l.HeaderSize], l.Word);
  if (l.ShStrNdx == SectionIndexEscape) l.ShStrNdx = Little(&first[l.HeaderLink], 4);
  if (l.ShNum == 0 || l.ShNum > fileSize / l.ShEntSize) Damaged("wrong section count");
  if (l.ShStrNdx >= l.ShNum) Damaged("no section name table");

  const std::vector<uint8_t> table = ReadAt(fd, fileSize, l.ShOff, l.ShNum * l.ShEntSize, "the section table");
  auto field = [&](uint64_t index, size_t at, int width) { return Little(&table[index * l.ShEntSize + at], width); };
  const std::vector<uint8_t> names = ReadAt(fd, fileSize, field(l.ShStrNdx, l.HeaderOffset, l.Word),
                                            field(l.ShStrNdx, l.HeaderSize, l.Word), "the section name table");
  for (uint64_t i = 0; i < l.ShNum; ++i) {
    const uint64_t at = field(i, l.HeaderName, 4);
    if (at >= names.size()) Damaged("a section name lies outside the name table");
    const void* end = std::memchr(names.data() + at, 0, names.size() - at);
    if (!end) Damaged("a section name is not terminated");
    if (name != reinterpret_cast<const char*>(names.data() + at)) continue;
    if (field(i, l.HeaderType, 4) == NoBitsSection) return std::vector<uint8_t>();
    return ReadAt(fd, fileSize, field(i, l.HeaderOffset, l.Word), field(i, l.HeaderSize, l.Word), "the section");
  }
  return std::nullopt;
}

}  // namespace tessel
