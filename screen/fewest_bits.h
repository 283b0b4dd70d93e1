#pragma once
// The fewest-set-bits encoding of a screen: each cell re-coded with the
// cheapest attribute and pixels that show exactly the same picture.

#include <cstdint>
#include <span>

#include "screen/display_modes.h"
#include "screen/screen_data.h"

namespace tessel {

// Re-codes one cell with the fewest set bits (pixels plus attribute) among all
// 256 attributes and the pixels each needs, such that every pixel shows the
// same colour as before in both FLASH phases. What counts is the colour on
// screen: BRIGHT black is black, a FLASH cell whose two phases look alike may
// lose FLASH, ink and paper may trade places with the pixels complemented.
//
// Ties, so the result is always the same: the cell's own bytes win when they
// already cost the least; otherwise the lowest attribute byte of least cost,
// with the cheapest pixels that attribute allows. Returns true when the cell
// changed.
bool FewestBitsCell(ScreenCell& cell) noexcept;

// Every cell of a full copy of Source (bytes past 6912 kept) re-coded by
// FewestBitsCell. Source must hold at least 6912 bytes (std::invalid_argument).
ScreenData FewestBitsScreen(std::span<const uint8_t> source);

}  // namespace tessel
