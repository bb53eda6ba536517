// The random source: deterministic, so two runs with the same seed pick the same rumor.
#pragma once

#include "common/number.h"

namespace murmlix {

// The first value after seeding with seed: uniform, 0 <= r < 1, a multiple of 2^-24.
Single first_random_value(Single seed);

}  // namespace murmlix
