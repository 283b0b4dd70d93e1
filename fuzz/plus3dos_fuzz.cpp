// +3DOS files on any input: a header is accepted only with its signature and
// checksum; a screen saved into an accepted screen file keeps the header (so
// its checksum stays right) and every byte after the screen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/plus3dos.h"
#include "formats/screen_file.h"
#include "formats/screen_save.h"
#include "tape/tap_reader.h"

namespace {

using namespace tessel;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  TPlus3Header header;
  try {
    header = ReadPlus3Header(bytes);
  } catch (const EInOutError&) {
    return 0;
  }
  uint8_t sum = 0;
  for (std::size_t i = 0; i < 127; ++i) sum = uint8_t(sum + bytes[i]);
  Check(size >= Plus3HeaderSize && sum == bytes[127]);
  try {
    const TScreenFile file = ReadScreenFile("fuzz.scr", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // A 6912-byte .scr is a raw screen whatever it starts with.
    if (file.Kind == TFileKind::Plus3Dos) Check(file.Screens.size() == (header.IsScreen() ? 1u : 0u));
  } catch (const EInOutError&) {
    Check(header.IsScreen() && size < Plus3HeaderSize + 6912);
    return 0;
  }
  if (!header.IsScreen() || size < Plus3HeaderSize + 6912) return 0;
  std::vector<uint8_t> screen(bytes.begin() + Plus3HeaderSize, bytes.begin() + Plus3HeaderSize + 6912);
  for (uint8_t& b : screen) b = uint8_t(~b);
  const std::vector<uint8_t> saved = WithScreen(TFileKind::Plus3Dos, bytes, Plus3HeaderSize, screen);
  Check(saved.size() == size);
  Check(std::equal(bytes.begin(), bytes.begin() + Plus3HeaderSize, saved.begin()));
  Check(std::equal(screen.begin(), screen.end(), saved.begin() + Plus3HeaderSize));
  Check(std::equal(bytes.begin() + Plus3HeaderSize + 6912, bytes.end(), saved.begin() + Plus3HeaderSize + 6912));
  ReadPlus3Header(saved);
  return 0;
}
