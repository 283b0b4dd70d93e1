#include "formats/z80_compression.h"

#include <algorithm>
#include <string>

#include "tape/tap_reader.h"

namespace tessel {

namespace {

[[noreturn]] void Fail(std::size_t offset, const std::string& what) {
  throw EInOutError("the compressed memory at offset " + std::to_string(offset) + " " + what);
}

bool IsEndMarker(std::span<const uint8_t> packed, std::size_t at) {
  return packed.size() - at >= 4 && std::equal(std::begin(Z80EndMarker), std::end(Z80EndMarker), packed.begin() + at);
}

}  // namespace

TZ80Unpacked UnpackZ80(std::span<const uint8_t> packed, std::size_t size, bool endMarker, std::size_t origin) {
  TZ80Unpacked out;
  out.Bytes.reserve(size);
  std::size_t i = 0;
  while (i < packed.size()) {
    if (endMarker && IsEndMarker(packed, i)) {
      i += 4;
      out.EndMarker = true;
      break;
    }
    if (endMarker && out.Bytes.size() == size) break;
    if (packed[i] == 0xED && i + 1 < packed.size() && packed[i + 1] == 0xED) {
      if (packed.size() - i < 4) Fail(origin + i, "ends inside a run");
      const std::size_t count = packed[i + 2];
      if (count > size - out.Bytes.size()) Fail(origin + i, "holds more than " + std::to_string(size) + " bytes");
      out.Bytes.insert(out.Bytes.end(), count, packed[i + 3]);
      i += 4;
    } else {
      if (out.Bytes.size() == size) Fail(origin + i, "holds more than " + std::to_string(size) + " bytes");
      out.Bytes.push_back(packed[i++]);
    }
  }
  if (out.Bytes.size() != size)
    Fail(origin + i, "ends after " + std::to_string(out.Bytes.size()) + " of " + std::to_string(size) + " bytes");
  out.Used = i;
  return out;
}

std::vector<uint8_t> PackZ80(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size() / 2);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = bytes[i];
    std::size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == b && run < 255) ++run;
    if (run >= 5 || (b == 0xED && run >= 2)) {
      out.insert(out.end(), {0xED, 0xED, uint8_t(run), b});
      i += run;
    } else if (b == 0xED) {
      // A lone ED: the byte after it goes out as it is, whatever follows.
      out.push_back(b);
      if (i + 1 < bytes.size()) out.push_back(bytes[i + 1]);
      i += 2;
    } else {
      out.push_back(b);
      ++i;
    }
  }
  return out;
}

}  // namespace tessel
