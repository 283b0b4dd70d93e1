#pragma once
// Writing a screen back into a TZX tape: one data block's data and checksum.

#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

// The TZX file with the data of the block whose first data byte stands at
// `dataOffset` replaced by `data` and its checksum recomputed as the ROM checks
// it (the flag XOR every data byte). Every other byte stays as it is. Throws
// EInOutError when the file no longer holds a data block of data.size() bytes
// there, i.e. it has changed since it was read.
std::vector<uint8_t> WithTzxBlockData(std::span<const uint8_t> file, int64_t dataOffset, std::span<const uint8_t> data);

}  // namespace tessel
