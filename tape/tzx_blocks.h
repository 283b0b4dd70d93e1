#pragma once
// What revision 1.20 of the TZX format says about each block ID: its name, how
// to find its length, and a short description of a block's contents.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// A block is its ID byte and a body of Fixed bytes plus, when CountWidth is not
// 0, Unit bytes for every item the little-endian count at CountAt gives.
struct TTzxBlockRule {
  uint8_t Id;
  std::string_view Name;
  uint8_t Fixed;
  uint8_t CountAt;
  uint8_t CountWidth;
  uint8_t Unit;
  bool Data;  // the counted part is flag, data and checksum as on a TAP
};

// The rule of a defined ID; any other ID gets the rule the format gives every
// later block type, a four-byte length after the ID.
const TTzxBlockRule& TzxBlockRule(uint8_t id);
bool IsKnownTzxBlock(uint8_t id);

// The body length of a block, or none when `available` bytes do not even hold
// its fixed part.
std::optional<uint64_t> TzxBodyLength(const TTzxBlockRule& rule, std::span<const uint8_t> available);

// One text of an archive info block (ID 32): what it is ("title", "publisher",
// ...) and the text, Latin-1 turned into UTF-8.
struct TTzxArchiveText {
  std::string Field;
  std::string Text;
};
std::vector<TTzxArchiveText> TzxArchiveInfo(std::span<const uint8_t> body);

// The details of a block body worth a line of `info`, e.g. "1000 ms" for a
// pause or the text of a description; empty when there is nothing to add.
std::string DescribeTzxBody(uint8_t id, std::span<const uint8_t> body);

}  // namespace tessel
