#include "app/picker_entries.h"

#include <cstdio>

#include "screen/screen_data.h"

namespace tessel {

namespace {

// The 10 name bytes as they stand, Latin-1 turned into UTF-8.
std::string HeaderName(const TTAPBlock& header) {
  std::string name;
  for (std::size_t i = 1; i <= 10; ++i) {
    const uint8_t c = header.Bytes[i];
    if (c < 0x80) {
      name += char(c);
    } else {
      name += char(0xC0 | (c >> 6));
      name += char(0x80 | (c & 0x3F));
    }
  }
  return name;
}

}  // namespace

std::vector<TPickerEntry> PickerEntries(const TAP& tape) {
  std::vector<TPickerEntry> entries;
  std::string name;
  // A walk keeps no block; the screens listed are asked for by number, which keeps them with the tape.
  for (auto block = tape.Blocks.begin(); block != tape.Blocks.end(); ++block) {
    if (block->BlockType() == 0) {
      name = block->Bytes.size() == 17 ? HeaderName(*block) : "??";
      continue;
    }
    if (block->Bytes.size() == ScreenBytes) {
      char ofs[32];
      std::snprintf(ofs, sizeof ofs, "OFS %08llX ", static_cast<unsigned long long>(block->Offset()));
      const TTAPBlock& kept = tape.Blocks[block.Index()];
      entries.push_back({ofs + name, &kept, kept.Bytes, {}});
    }
    name.clear();
  }
  return entries;
}

}  // namespace tessel
