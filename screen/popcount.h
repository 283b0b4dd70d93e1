#pragma once
// Counting set bits with the processor's POPCNT instruction where it has one.
//
// The baseline x86-64 has no POPCNT, so std::popcount compiles to a call into
// a library routine, which was 40 % of `info` over many screens. A function
// that counts in a loop carries TESSEL_POPCNT_CLONES: the compiler builds it
// once for the baseline and once for POPCNT, and the loader picks the one the
// processor can run. A build-wide -mpopcnt would stop the program on
// processors without the instruction. Helpers such a function calls must be
// inlined into it (TESSEL_INLINE) to count with the instruction too.

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSEL_POPCNT_CLONES __attribute__((target_clones("popcnt", "default")))
#define TESSEL_INLINE [[gnu::always_inline]] inline
#else
#define TESSEL_POPCNT_CLONES
#define TESSEL_INLINE inline
#endif

namespace tessel {

// The set bits of eight bytes, counted as one word.
TESSEL_INLINE int CountBits8(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return std::popcount(word);
}

}  // namespace tessel
