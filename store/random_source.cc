#include "store/random_source.h"

#include <bit>
#include <cstdint>

namespace murmlix {

Single first_random_value(Single seed) {
  // SplitMix64 over the seed's bits: every bit of the time of day reaches the result.
  std::uint64_t z = std::bit_cast<std::uint32_t>(seed) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 24 bits fit a float's mantissa exactly, so r never rounds up to 1.
  return static_cast<Single>(z >> 40) * 0x1p-24f;
}

}  // namespace murmlix
