#include "tape/screen_tape.h"

#include <stdexcept>

#include "tape/screen_signal.h"

namespace tessel {

namespace {

constexpr std::size_t ScreenSize = 6912;

void AppendBlock(std::vector<uint8_t>& tape, uint8_t flag, std::span<const uint8_t> data) {
  const auto length = static_cast<uint16_t>(data.size() + 2);
  tape.push_back(static_cast<uint8_t>(length));
  tape.push_back(static_cast<uint8_t>(length >> 8));
  tape.push_back(flag);
  uint8_t check = flag;
  for (uint8_t b : data) check ^= b;
  tape.insert(tape.end(), data.begin(), data.end());
  tape.push_back(check);
}

}  // namespace

std::vector<uint8_t> ScreenTape(std::span<const uint8_t> data, const TSpeccyName& name) {
  if (data.size() < ScreenSize) throw std::invalid_argument("a tape screen needs 6912 bytes");
  std::vector<uint8_t> tape;
  tape.reserve(2 + 19 + 2 + ScreenSize + 2);
  // The same header the played signal carries, so both load alike.
  AppendBlock(tape, 0, TWaveAudio::HeaderBytes(ScreenHeader(name)));
  AppendBlock(tape, 0xFF, data.first(ScreenSize));
  return tape;
}

}  // namespace tessel
