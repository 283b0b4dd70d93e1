#pragma once
// Memory for reading a large file whole.
//
// Fresh memory costs a page fault for every 4 KB page the read fills, and a
// zero-filled vector writes every byte once more before the read: for a
// 100 MB tape both together took longer than parsing it. Pages mapped here
// are not filled by the program, and large ones are asked for as huge pages
// (one fault for 2 MB) where the kernel grants them.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessel {

// From this size on a file read whole pays for pages of its own: below it,
// memory the heap reuses costs fewer faults than the zero fill saves.
constexpr std::size_t LargePageFile = std::size_t(4) << 20;

// `size` bytes of zeroed memory (the kernel zeroes a page on first touch),
// released when the last owner goes. Throws std::bad_alloc when none is left.
std::shared_ptr<uint8_t> PageMemory(std::size_t size);

}  // namespace tessel
