#include "tape/tape_screens.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "tape/byte_order.h"

namespace tessel {

namespace {

constexpr std::size_t ScreenSize = 6912;
constexpr std::size_t HeaderSize = 17;
constexpr uint8_t CodeType = 3;

TSpeccyName Spaces() {
  TSpeccyName name;
  name.fill(' ');
  return name;
}

}  // namespace

TSpeccyName DefaultSpeccyName() { return SpeccyName("SCREEN$"); }

TSpeccyName SpeccyName(std::string_view bytes) {
  TSpeccyName name = Spaces();
  std::copy_n(bytes.begin(), std::min(bytes.size(), name.size()), name.begin());
  return name;
}

std::string SpeccyNameText(const TSpeccyName& name) {
  std::string text;
  for (uint8_t c : name) AppendLatin1(text, c);
  return text;
}

TSpeccyName DisplayNameFromFile(const std::string& path) {
  std::string_view base = path;
  if (auto slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
  if (auto dot = base.rfind('.'); dot != std::string_view::npos) base = base.substr(0, dot);
  TSpeccyName name = Spaces();
  std::size_t filled = 0;
  // Byte by byte: every byte of a multi-byte UTF-8 character is 128 or above,
  // so such characters drop out whole and the ones after them move up.
  for (char ch : base) {
    const auto c = static_cast<uint8_t>(ch);
    if (c < 32 || c > 125) continue;
    name[filled++] = c;
    if (filled == name.size()) break;
  }
  return name;
}

bool IsScreenBlock(const TTAPBlock& block) { return block.Bytes.size() == ScreenSize; }

bool IsCodeHeader(const TTAPBlock& block) {
  return block.Bytes.size() == HeaderSize && block.vBlockType == 0 && block.Bytes[0] == CodeType;
}

std::vector<const TTAPBlock*> ScreenBlocks(const TAP& tape) {
  std::vector<const TTAPBlock*> screens;
  for (auto block = tape.Blocks.begin(); block != tape.Blocks.end(); ++block)
    if (IsScreenBlock(*block)) screens.push_back(&tape.Blocks[block.Index()]);
  return screens;
}

namespace {

// The name the walk carries past `block`.
void NameAfter(const TTAPBlock& block, TSpeccyName& current) {
  if (IsCodeHeader(block))
    std::copy_n(block.Bytes.begin() + 1, current.size(), current.begin());
  else
    current = DefaultSpeccyName();
}

std::string_view Contents(const TTAPBlock& block) {
  return {reinterpret_cast<const char*>(block.Bytes.data()), block.Bytes.size()};
}

}  // namespace

TSpeccyName TapeNameFor(const TAP& tape, const TTAPBlock& chosen) {
  TSpeccyName current = DefaultSpeccyName();
  for (const TTAPBlock& block : tape.Blocks) {
    // Matching by contents, not identity: a screen stored twice takes the
    // name from before its first copy, whichever copy was picked.
    if (IsScreenBlock(block) && block.Bytes == chosen.Bytes) return current;
    NameAfter(block, current);
  }
  return DefaultSpeccyName();
}

std::vector<TTapeScreen> TapeScreens(const TAP& tape) {
  std::vector<TTapeScreen> screens;
  // The contents seen so far, each with the name the walk had when it first
  // met them; the keys view the tape's own bytes.
  std::unordered_map<std::string_view, TSpeccyName> firstNames;
  TSpeccyName current = DefaultSpeccyName();
  for (auto block = tape.Blocks.begin(); block != tape.Blocks.end(); ++block) {
    if (IsScreenBlock(*block)) {
      const TSpeccyName name = firstNames.try_emplace(Contents(*block), current).first->second;
      const auto index = int32_t(block.Index() + 1);
      screens.push_back({tape.GetBlock(index), index, name});
    }
    NameAfter(*block, current);
  }
  return screens;
}

}  // namespace tessel
