// The random pick every random-rumor feature shares.
#pragma once

#include <string>

#include "common/env.h"
#include "common/number.h"

namespace murmlix {

// k = floor(r * n) + 1 for the first random value after seeding with the time of day.
Single pick_rumor_number(Single count, Single seed);

// Reads the count and the text of a randomly chosen rumor under the readers' sharing mode.
std::string random_pick(Env& env);

}  // namespace murmlix
