#include "formats/zip_member.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "tape/tape_errors.h"

namespace tessel {

namespace {

constexpr std::size_t LocalBytes = 30;
constexpr std::size_t InputChunk = 64 * 1024;

EInOutError Unreadable(const std::string& reason) { return EInOutError("it cannot be read: " + reason); }

// Where the member's data starts, behind its local header's name and extra field.
uint64_t DataStart(const TZipSource& source, const TZipDirectoryEntry& entry) {
  if (!source.Holds(entry.LocalHeader, LocalBytes)) throw Unreadable(ZipPastTheEnd);
  uint8_t local[LocalBytes];
  source.ReadAt(entry.LocalHeader, local);
  if (ZipLong(local) != 0x04034b50) throw Unreadable("zip archive inconsistent");
  const uint64_t start = entry.LocalHeader + LocalBytes + ZipWord(local + 26) + ZipWord(local + 28);
  if (!source.Holds(start, entry.PackedSize)) throw Unreadable(ZipPastTheEnd);
  return start;
}

struct TInflater {
  z_stream Stream{};
  TInflater() {
    // Raw deflate: a ZIP member has no zlib header or trailer of its own.
    if (inflateInit2(&Stream, -MAX_WBITS) != Z_OK) throw Unreadable("the inflater cannot start");
  }
  ~TInflater() { inflateEnd(&Stream); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
};

// Fills `out` from `filled` on until it is full or the member ends; returns
// the bytes filled and whether the member ended. A member in memory is
// inflated where it lies; one in a file through a buffer of 64 KB.
class TMemberStream {
 public:
  TMemberStream(const TZipSource& source, const TZipDirectoryEntry& entry)
      : vSource(source), vEntry(entry), vNext(DataStart(source, entry)), vLeft(entry.PackedSize) {}

  std::pair<std::size_t, bool> Fill(std::vector<uint8_t>& out, std::size_t filled) {
    return vEntry.Method == ZipStored ? Copy(out, filled) : Inflate(out, filled);
  }

 private:
  std::pair<std::size_t, bool> Copy(std::vector<uint8_t>& out, std::size_t filled) {
    const std::size_t n = std::size_t(std::min<uint64_t>(vLeft, out.size() - filled));
    vSource.ReadAt(vNext, std::span(out).subspan(filled, n));
    vNext += n;
    vLeft -= n;
    return {filled + n, vLeft == 0};
  }

  void Refill(z_stream& z) {
    const std::size_t n = std::size_t(std::min<uint64_t>(vLeft, InputChunk));
    const std::span<const uint8_t> memory = vSource.Memory();
    if (!memory.empty()) {
      z.next_in = const_cast<Bytef*>(memory.data() + vNext);
    } else {
      if (!vBuffer) vBuffer = std::make_unique<std::array<uint8_t, InputChunk>>();
      vSource.ReadAt(vNext, std::span(vBuffer->data(), n));
      z.next_in = vBuffer->data();
    }
    z.avail_in = uInt(n);
    vNext += n;
    vLeft -= n;
  }

  std::pair<std::size_t, bool> Inflate(std::vector<uint8_t>& out, std::size_t filled) {
    // Started on the first call: a stored member needs no inflater.
    if (!vInflater) vInflater.emplace();
    z_stream& z = vInflater->Stream;
    while (filled < out.size()) {
      if (z.avail_in == 0 && vLeft > 0) Refill(z);
      const std::size_t room = std::min<std::size_t>(out.size() - filled, 1u << 30);
      z.next_out = out.data() + filled;
      z.avail_out = uInt(room);
      const int result = inflate(&z, Z_NO_FLUSH);
      filled += room - z.avail_out;
      if (result == Z_STREAM_END) return {filled, true};
      // Z_BUF_ERROR with input left means only that no output came this turn.
      const bool starved = result == Z_BUF_ERROR && z.avail_in == 0 && vLeft == 0;
      if ((result != Z_OK && result != Z_BUF_ERROR) || starved) throw Unreadable("its compressed data is damaged");
    }
    return {filled, false};
  }

  const TZipSource& vSource;
  const TZipDirectoryEntry& vEntry;
  uint64_t vNext, vLeft;
  std::optional<TInflater> vInflater;
  std::unique_ptr<std::array<uint8_t, InputChunk>> vBuffer;
};

}  // namespace

std::string ZipTooLarge(uint64_t limit) {
  return "it is larger than " +
         (limit >= (1u << 20) ? std::to_string(limit >> 20) + " MB" : std::to_string(limit) + " bytes");
}

std::vector<uint8_t> ReadZipMember(const TZipSource& source, const TZipDirectoryEntry& entry, uint64_t limit) {
  if (entry.Size > limit) throw EInOutError(ZipTooLarge(limit));
  TMemberStream stream(source, entry);
  const std::vector<uint8_t> bytes = ReadWithinLimit(
      entry.Size, limit, [&stream](std::vector<uint8_t>& out, std::size_t filled) { return stream.Fill(out, filled); });
  if (bytes.size() != entry.Size) throw Unreadable("zip archive inconsistent");
  if (uint32_t(crc32(0, bytes.data(), uInt(bytes.size()))) != entry.Crc) throw Unreadable("CRC error");
  return bytes;
}

std::vector<uint8_t> ReadZipMemberHead(const TZipSource& source, const TZipDirectoryEntry& entry, std::size_t count) {
  TMemberStream stream(source, entry);
  std::vector<uint8_t> bytes(count);
  bytes.resize(stream.Fill(bytes, 0).first);
  return bytes;
}

}  // namespace tessel
