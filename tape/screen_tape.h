#pragma once
// A screen as a new tape image: what LOAD "" SCREEN$ reads back.

#include <cstdint>
#include <span>
#include <vector>

#include "tape/tape_screens.h"

namespace tessel {

// Two blocks: a code header named `name` (type 3, length 6912, start 16384),
// then the first 6912 bytes of `data` with flag 255. Data shorter than a
// screen throws std::invalid_argument.
std::vector<uint8_t> ScreenTape(std::span<const uint8_t> data, const TSpeccyName& name);

}  // namespace tessel
