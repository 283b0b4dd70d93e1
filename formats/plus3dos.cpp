#include "formats/plus3dos.h"

#include <algorithm>
#include <cstring>

#include "screen/screen_data.h"
#include "tape/byte_order.h"
#include "tape/tap_reader.h"

namespace tessel {

namespace {

constexpr char Signature[8] = {'P', 'L', 'U', 'S', '3', 'D', 'O', 'S'};
constexpr uint8_t SoftEof = 0x1A;
constexpr uint8_t CodeType = 3;
constexpr uint16_t ScreenAddress = 16384;

std::string TypeName(uint8_t type) {
  switch (type) {
    case 0:
      return "a program";
    case 1:
      return "a number array";
    case 2:
      return "a character array";
    case 3:
      return "code";
    default:
      return "a file of type " + std::to_string(type);
  }
}

}  // namespace

bool TPlus3Header::IsScreen() const { return Type == CodeType && DataLength == ScreenBytes && Param1 == ScreenAddress; }

std::string TPlus3Header::NotAScreen() const {
  if (IsScreen()) return {};
  if (Type != CodeType) return "the +3DOS header describes " + TypeName(Type) + ", not a screen";
  return "the +3DOS header describes " + std::to_string(DataLength) + " bytes of code at " + std::to_string(Param1) +
         ", not 6912 at 16384";
}

bool StartsWithPlus3Signature(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof Signature && std::memcmp(bytes.data(), Signature, sizeof Signature) == 0;
}

TPlus3Header ReadPlus3Header(std::span<const uint8_t> file) {
  if (!StartsWithPlus3Signature(file)) throw EInOutError("not a +3DOS file: it does not start with \"PLUS3DOS\"");
  if (file.size() < Plus3HeaderSize)
    throw EInOutError("the +3DOS header is cut off at offset " + std::to_string(file.size()));
  if (file[8] != SoftEof) throw EInOutError("the +3DOS header has no end-of-file byte 1A at offset 8");
  uint8_t sum = 0;
  for (std::size_t i = 0; i < Plus3HeaderSize - 1; ++i) sum = uint8_t(sum + file[i]);
  if (sum != file[127])
    throw EInOutError("the +3DOS header checksum at offset 127 is " + std::to_string(file[127]) +
                      ", but its bytes add up to " + std::to_string(sum));
  TPlus3Header header;
  header.Issue = file[9];
  header.Version = file[10];
  header.FileLength = ReadLE32(&file[11]);
  header.Type = file[15];
  header.DataLength = ReadLE16(&file[16]);
  header.Param1 = ReadLE16(&file[18]);
  header.Param2 = ReadLE16(&file[20]);
  header.Checksum = file[127];
  return header;
}

std::vector<uint8_t> WithPlus3Screen(std::span<const uint8_t> file, std::span<const uint8_t> screen) {
  const TPlus3Header header = ReadPlus3Header(file);
  if (!header.IsScreen() || screen.size() != ScreenBytes || file.size() < Plus3HeaderSize + ScreenBytes)
    throw EInOutError("the file no longer is a +3DOS screen file; it has changed since it was loaded");
  std::vector<uint8_t> result(file.begin(), file.end());
  std::copy(screen.begin(), screen.end(), result.begin() + Plus3HeaderSize);
  return result;
}

}  // namespace tessel
