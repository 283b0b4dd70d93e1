#pragma once
// Which blocks of a tape are screens, and the tape name each screen goes by.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tape/tap_reader.h"

namespace tessel {

// A tape name: exactly 10 single-byte characters, space-padded, no terminator.
using TSpeccyName = std::array<uint8_t, 10>;

TSpeccyName DefaultSpeccyName();                      // "SCREEN$" and three spaces
TSpeccyName SpeccyName(std::string_view bytes);       // first 10 bytes, space-padded
std::string SpeccyNameText(const TSpeccyName& name);  // Latin-1 to UTF-8, trailing spaces kept

// The name a screen file shows: its file name without folder and extension,
// characters 32..125 only, at most 10 of them, space-padded.
TSpeccyName DisplayNameFromFile(const std::string& path);

bool IsScreenBlock(const TTAPBlock& block);  // 6912 data bytes, any flag
bool IsCodeHeader(const TTAPBlock& block);   // 17 data bytes, flag 0, header type 3

// The screen blocks in tape order.
std::vector<const TTAPBlock*> ScreenBlocks(const TAP& tape);

// The walk from the start of the tape: a code header names what follows it,
// anything else resets the name, and the first screen block whose contents
// equal the chosen block's ends the walk.
TSpeccyName TapeNameFor(const TAP& tape, const TTAPBlock& chosen);

// A screen block of a tape: the block, its 1-based number and its tape name.
struct TTapeScreen {
  const TTAPBlock* Block = nullptr;
  int32_t Index = 0;
  TSpeccyName Name{};
};

// Every screen block in tape order with the name TapeNameFor gives it, found
// in one pass: the name of the walk's end depends only on the block before
// the first screen of equal contents, so each contents is named once.
std::vector<TTapeScreen> TapeScreens(const TAP& tape);

}  // namespace tessel
