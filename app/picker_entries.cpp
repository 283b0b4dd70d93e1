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

// Flag 0 is a header's; a screen block with it is not listed.
bool Listed(const TTAPBlock& block) { return block.BlockType() != 0 && block.Bytes.size() == ScreenBytes; }

// The name a block gives the block right after it: a header's name, "??" for
// a flag-0 block of another length, nothing for any other block.
std::string NameForNext(const TTAPBlock& block) {
  if (block.BlockType() != 0) return {};
  return block.Bytes.size() == 17 ? HeaderName(block) : "??";
}

std::string EntryText(const TTAPBlock& block, const std::string& name) {
  char ofs[32];
  std::snprintf(ofs, sizeof ofs, "OFS %08llX ", static_cast<unsigned long long>(block.Offset()));
  return ofs + name;
}

}  // namespace

std::vector<TPickerEntry> PickerEntries(const TAP& tape) {
  std::vector<TPickerEntry> entries;
  std::string name;
  // A walk keeps no block; the screens listed are asked for by number, which keeps them with the tape.
  for (auto block = tape.Blocks.begin(); block != tape.Blocks.end(); ++block) {
    if (Listed(*block)) {
      const TTAPBlock& kept = tape.Blocks[block.Index()];
      entries.push_back({EntryText(kept, name), &kept, kept.Bytes, {}});
    }
    name = NameForNext(*block);
  }
  return entries;
}

std::string PickerText(const TAP& tape, std::size_t index) {
  if (index >= tape.Blocks.size()) return {};
  // Two looks at single blocks: no block is kept, and a long tape is not walked.
  const auto block = tape.Blocks.At(index);
  if (!Listed(*block)) return {};
  return EntryText(*block, index == 0 ? std::string() : NameForNext(*tape.Blocks.At(index - 1)));
}

}  // namespace tessel
